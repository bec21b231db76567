// mendarix-cli: the repair job without a window.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Cores.h"
#include "settings/AppSettings.h"
#include "cli/CliOptions.h"
#include "jobs/FolderHelpers.h"
#include "jobs/JobFolders.h"
#include "jobs/RepairJob.h"
#include "cli/Report.h"
#include "cli/SignalStops.h"
#include "jobs/CheckFile.h"
#include "launch/ToolProtocol.h"
#include "localization/StringCatalog.h"
#include "cli/TerminalRows.h"

using namespace mendarix;

namespace {

// The whole of a --files-from list; false, with the reason, when it cannot be read.
bool ReadWhole(const std::string& path, std::string& text, std::string& error)
{
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::error_code problem;
    if (std::filesystem::is_directory(path, problem)) {
        error = "is a folder";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    in.exceptions(std::ios::goodbit);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        error = "cannot be read";
    return !in.bad();
}

// The password of --password-file: its first line, without its line end.
// Nothing, with the reason, when it cannot be read or holds none.
std::optional<std::string> ReadPassword(const std::string& path, std::string& error)
{
    std::string text;
    if (!ReadWhole(path, text, error))
        return std::nullopt;
    std::string password = text.substr(0, text.find('\n'));
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    std::fill(text.begin(), text.end(), '\0');
    if (password.empty())
        error = "holds no password on its first line";
    else if (password.size() > kLongestPassword)
        error = "holds a first line longer than any password (" + std::to_string(kLongestPassword) + " bytes)";
    if (!error.empty())
        return std::nullopt;
    return password;
}

// Every file of the batch, in the order given. False (with a message) when a list cannot be read.
bool CollectFiles(const CliOptions& options, std::vector<std::string>& files, bool& leftOut)
{
    auto add = [&](const std::string& path) {
        std::error_code error;
        if (options.recursive && std::filesystem::is_directory(path, error)) {
            for (const std::string& file : PdfFilesUnder(path))
                files.push_back(AbsolutePathAsOpened(file));
        } else if (IsListablePdfPath(path)) {   // as the window's list accepts them
            files.push_back(AbsolutePathAsOpened(path));
        } else {
            std::fprintf(stderr, "mendarix-cli: not a PDF file name, left out: %s\n", path.c_str());
            leftOut = true;
        }
    };
    for (const FileInput& input : options.inputs) {
        if (!input.listFile) {
            add(input.value);
            continue;
        }
        std::string text, error;
        if (!ReadWhole(input.value, text, error)) {
            std::fprintf(stderr, "mendarix-cli: the list %s %s\n", input.value.c_str(), error.c_str());
            return false;
        }
        for (const std::string& path : SplitFileList(text, options.nulSeparated))
            add(path);
    }
    return true;
}

// What the run found of each listed file, in the order given; a file the run
// did not reach carries only its path and its row's text.
void FillUnreached(std::vector<FileReport>& reports, TerminalRows& rows)
{
    for (std::size_t i = 0; i < reports.size(); ++i) {
        FileReport& report = reports[i];
        if (report.source.empty()) {
            const FileRow row = rows.Row(static_cast<int>(i));
            report.source = row.source;
            report.status = row.status;
        }
    }
}

bool WriteReport(ReportFile& file, const std::vector<FileReport>& reports)
{
    std::vector<std::string> lines;
    for (const FileReport& report : reports)
        lines.push_back(ReportLine(report));
    return file.Commit(lines);
}

// One file's check, as the terminal shows it: the verdict, then every
// diagnostic under it.
Message CheckLine(const CheckResult& check)
{
    const char* encryption = check.encryption == SourceEncryption::EmptyPassword ? "encrypted; the empty password opens it"
                             : check.encryption == SourceEncryption::PasswordGiven
                                 ? "encrypted; the password given opens it"
                             : check.encryption == SourceEncryption::PasswordNeeded
                                 ? "encrypted; a password is needed: its objects are kept locked"
                                 : "not encrypted";
    Message line("%1", {check.source});
    if (check.verdict == CheckVerdict::Failed)
        return line.Then("not checked").Then(check.failure);
    if (!check.failure.empty())
        return line.Then("damaged").Then(check.failure);
    const bool sound = check.verdict == CheckVerdict::Sound;
    if (check.pages == 1)
        return line.Then(sound ? "sound: 1 page" : "damaged: 1 page kept").Then(encryption, {}, ", ");
    return line.Then(sound ? "sound: %1 pages" : "damaged: %1 pages kept", {std::to_string(check.pages)})
        .Then(encryption, {}, ", ");
}

// check FILE...: each file rebuilt in the engine's process into the run's
// private work folder and thrown away; exit 0 when every file is sound.
int RunChecks(const CliOptions& options, const std::vector<std::string>& files, ReportFile& reportFile, bool leftOut,
              const std::string& password)
{
    const bool reportToStdout = options.report && *options.report == "-";
    std::FILE* display = reportToStdout ? stderr : stdout;
    const JobFolders folders = ResolveJobFolders();
    const RunWorkFolder work(folders.workBase);
    if (work.Path().empty()) {
        std::fprintf(stderr, "mendarix-cli: no private work folder could be made\n");
        return 1;
    }
    const ToolLimits stored = app_settings::StoredToolLimits();
    ToolWait wait;
    wait.limits.addressSpaceBytes = stored.addressSpaceBytes;
    wait.password = password;
    const int fileSeconds = options.fileTimeout.value_or(stored.fileSeconds);
    // The first Ctrl+C lets the check under way finish; a second, or a
    // SIGTERM, ends it.
    RunStops stops;
    const SignalStops signalStops([&](StopKind kind) { stops.Request(kind); });
    wait.stop = &stops.endNow;
    bool allSound = !leftOut;
    std::vector<std::string> lines;
    for (const std::string& file : files) {
        if (stops.noMoreWork.Requested())
            break;
        wait.fileDeadline.reset();
        if (fileSeconds > 0)
            wait.fileDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(fileSeconds);
        const CheckResult check = CheckFile(folders.programFolder, work.Path(), file, wait);
        allSound = allSound && check.verdict == CheckVerdict::Sound;
        lines.push_back(CheckReportLine(check));
        // A file that could not be checked is an error, said on standard
        // error however quiet the run.
        const bool unchecked = check.verdict == CheckVerdict::Failed;
        if (options.quiet && !unchecked)
            continue;
        std::FILE* said = unchecked ? stderr : display;
        std::fprintf(said, "%s\n", TranslatedText(CheckLine(check)).c_str());
        if (options.quiet)
            continue;
        for (const Diagnostic& diagnostic : check.diagnostics)
            std::fprintf(said, "    %s\n", DiagnosticLine(diagnostic).c_str());
        std::fflush(said);
    }
    if (options.report && !reportFile.Commit(lines)) {
        std::fprintf(stderr, "mendarix-cli: cannot write the report %s\n", options.report->c_str());
        return 1;
    }
    return signalStops.ExitStatus(allSound && lines.size() == files.size() ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "mendarix-cli: %s\nTry 'mendarix-cli --help' for more information.\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("mendarix-cli %s\n", MENDARIX_VERSION);
        return 0;
    }

    // The report's place is checked before any work: a path that cannot take it
    // fails now, not after the whole batch.
    ReportFile reportFile;
    if (options->report && !reportFile.Open(*options->report, error)) {
        std::fprintf(stderr, "mendarix-cli: cannot write the report %s: %s\n", options->report->c_str(), error.c_str());
        return 2;
    }

    // As GNU tools do: --language, else the locale; never the window's choice,
    // which would change the table scripts read.
    BuildCatalog(options->language.value_or(LanguageOfLocale(std::getenv)));

    const bool checking = options->command == CliCommand::Check;
    std::vector<std::string> files;
    bool leftOut = false;
    if (!CollectFiles(*options, files, leftOut))
        return 2;
    if (files.empty()) {
        std::fprintf(stderr, "mendarix-cli: no PDF file to %s\n", checking ? "check" : "repair");
        return 2;
    }
    std::string password;
    if (options->passwordFile) {
        const std::optional<std::string> read = ReadPassword(*options->passwordFile, error);
        if (!read) {
            std::fprintf(stderr, "mendarix-cli: the password file %s %s\n", options->passwordFile->c_str(), error.c_str());
            return 2;
        }
        password = *read;
    }
    if (checking)
        return RunChecks(*options, files, reportFile, leftOut, password);

    std::error_code made;
    std::filesystem::create_directories(options->destination, made);
    if (made || !std::filesystem::is_directory(options->destination)) {
        std::fprintf(stderr, "mendarix-cli: cannot use %s as the destination folder%s%s\n",
                     options->destination.c_str(), made ? ": " : "", made ? made.message().c_str() : "");
        return 2;
    }

    // In a folder others can write into without the sticky bit, another user
    // can rename an output folder (or, in the destination's parent, the
    // destination itself) and put a link in its place mid-run. The run works
    // through the folders it opened and locked, but the user should know.
    std::filesystem::path destinationPath = std::filesystem::absolute(options->destination, made).lexically_normal();
    if (!destinationPath.has_filename())
        destinationPath = destinationPath.parent_path();   // "out/": the folder out
    for (const std::filesystem::path& folder : {destinationPath, destinationPath.parent_path()}) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) && !(info.st_mode & S_ISVTX))
            std::fprintf(stderr,
                         "mendarix-cli: warning: other users can write into %s and it has no sticky bit (chmod +t): "
                         "they could move %s during the run\n",
                         folder.c_str(), folder == destinationPath ? "its output folders" : "the destination");
    }

    // With the report on standard output, the display goes to standard error.
    const bool reportToStdout = options->report && *options->report == "-";
    std::FILE* display = reportToStdout ? stderr : stdout;
    // Off a terminal the step lines go to standard error: what is piped or
    // written to a file holds the results only.
    const bool terminal = ::isatty(::fileno(display)) == 1;
    TerminalRows rows(display, terminal && !options->quiet, terminal ? display : stderr);
    if (options->quiet)
        rows.KeepQuiet();
    for (const std::string& file : files)
        rows.AddRow(file);
    std::vector<FileReport> reports(files.size());

    RepairJob::Hooks hooks;
    hooks.rowChanged = [&](int index, const FileRow& row) { rows.Update(index, row); };
    // With -v, every diagnostic under its file: "offset 1234, object 12: [no-endobj] ...".
    hooks.fileFinished = [&](int index) {
        std::vector<std::string> details;
        if (options->verbose)
            for (const Diagnostic& diagnostic : reports[static_cast<std::size_t>(index)].diagnostics)
                details.push_back(DiagnosticLine(diagnostic));
        rows.FinishRow(index, details);
    };
    // Each worker writes only the report of the file it had.
    hooks.fileReported = [&](int index, const FileReport& report) { reports[static_cast<std::size_t>(index)] = report; };
    if (options->noTools)
        hooks.toolRoutes = nullptr;

    ToolLimits limits = app_settings::StoredToolLimits();
    if (options->toolTimeout)
        limits.wallSeconds = *options->toolTimeout;
    if (options->fileTimeout)
        limits.fileSeconds = *options->fileTimeout;

    RepairJob job(ResolveJobFolders(), hooks);
    job.SetDestination(AbsolutePathAsOpened(options->destination));
    job.SetToolLimits(limits);
    job.SetWorkers(options->jobs > 0 ? options->jobs : UsableCores());
    job.SetSkipExisting(options->skipExisting);
    job.SetKeepBest(options->keepBest);
    job.SetPassword(password);

    // The first Ctrl+C stops after the files being worked on; a second, or a
    // SIGTERM, ends the run at once. Either way the job ends its tools, removes
    // what was half written and its work folder: the program never dies with a
    // tool still running or a cut file under a candidate's name.
    const SignalStops signalStops([&](StopKind kind) {
        if (kind == StopKind::FinishCurrent)
            rows.Notice("Stopping after the files being worked on (press Ctrl+C again to quit at once)...");
        job.RequestStop(kind);
    });
    bool runFailed = false;
    try {
        job.RunRepairJob(files);
    } catch (const RunFailure& failure) {
        rows.Notice(std::string("mendarix-cli: the run ended early: ") + failure.what());
        runFailed = true;
    }
    std::vector<std::string> recommended;
    for (const FileReport& report : reports)
        recommended.push_back(report.candidates.empty() ? std::string()
                                                        : FileNameOf(report.candidates.front().path) + ": " +
                                                              TranslatedText(RecommendationReason(report.candidates, report.sourceSound)));
    if (!(options->quiet && options->report))
        rows.PrintResultTable(recommended);
    FillUnreached(reports, rows);
    if (options->report && !WriteReport(reportFile, reports)) {
        std::fprintf(stderr, "mendarix-cli: cannot write the report %s\n", options->report->c_str());
        return 1;
    }
    const bool allRepaired = std::all_of(reports.begin(), reports.end(),
                                         [](const FileReport& report) { return IsRepaired(report.outcome); });
    return signalStops.ExitStatus(allRepaired && !leftOut && !runFailed ? 0 : 1);
}
