// mendarix-cli: the repair job without a window.
#include <QSettings>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "CliOptions.h"
#include "FolderHelpers.h"
#include "JobFolders.h"
#include "RepairJob.h"
#include "SettingsKeys.h"
#include "StringCatalog.h"
#include "TerminalRows.h"

using namespace mendarix;

namespace {

volatile std::sig_atomic_t g_stopAsked = 0;

void OnInterrupt(int)
{
    g_stopAsked = 1;
}

// The first Ctrl+C asks the job to stop; SA_RESETHAND leaves the second to end the program.
void InstallInterruptHandler()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

std::string StoredLanguage()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, settings::kOrganization, settings::kApplication);
    return settings.value(settings::kLanguage, settings::kLanguageDefault).toString().toStdString();
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "mendarix-cli: %s\n\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options->version) {
        std::printf("mendarix-cli %s\n", MENDARIX_VERSION);
        return 0;
    }

    std::error_code made;
    std::filesystem::create_directories(options->destination, made);
    if (made || !std::filesystem::is_directory(options->destination)) {
        std::fprintf(stderr, "mendarix-cli: cannot use %s as the destination folder%s%s\n",
                     options->destination.c_str(), made ? ": " : "", made ? made.message().c_str() : "");
        return 2;
    }

    BuildCatalog(options->language.value_or(StoredLanguage()));

    TerminalRows rows(stdout, ::isatty(STDOUT_FILENO) == 1);
    bool leftOut = false;
    for (const std::string& file : options->files) {
        if (IsListablePdfPath(file)) {   // as the window's list accepts them
            rows.AddRow(AbsolutePath(file));
        } else {
            std::fprintf(stderr, "mendarix-cli: not a PDF file name, left out: %s\n", file.c_str());
            leftOut = true;
        }
    }
    if (rows.RowCount() == 0) {
        std::fprintf(stderr, "mendarix-cli: no PDF file to repair\n");
        return 2;
    }

    RepairJob* jobPointer = nullptr;
    RepairJob::Hooks hooks;
    hooks.pumpEvents = [&] {
        if (g_stopAsked && !jobPointer->StopRequested()) {
            rows.Notice("Stopping after the current step (press Ctrl+C again to quit at once)...");
            jobPointer->RequestStop();
        }
    };
    hooks.runFinished = [&] { rows.FinishLine(); };
    if (options->noTools)
        hooks.toolRoutes = nullptr;

    RepairJob job(ResolveJobFolders(), hooks);
    jobPointer = &job;
    job.SetDestination(AbsolutePath(options->destination));

    InstallInterruptHandler();
    job.RunRepairJob(rows);
    rows.PrintResultTable();
    return rows.AllRepaired() && !leftOut ? 0 : 1;
}
