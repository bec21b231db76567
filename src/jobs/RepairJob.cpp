#include "RepairJob.h"

#include <unistd.h>
#include <utility>
#include <vector>

#include "CorvanePdfParser.h"
#include "FolderHelpers.h"
#include "StringCatalog.h"

namespace mendarix {
namespace {

constexpr auto kPumpInterval = std::chrono::milliseconds(10);
constexpr unsigned kCallsPerClockCheck = 256;   // a power of two

// Keeps a flag set for the life of a scope, whatever leaves it.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

void RemoveFolderIfEmpty(const std::string& folder)
{
    std::vector<std::string> names;
    ListFilesInFolder(names, folder);
    if (names.empty())
        ::rmdir(folder.c_str());
}

}  // namespace

RepairJob::RepairJob(JobFolders folders, Hooks hooks) : m_folders(std::move(folders)), m_hooks(std::move(hooks)) {}

void RepairJob::SetDestination(const std::string& folder)
{
    m_strDestination = WithTrailingSlash(folder);
}

int RepairJob::RunRepairJob(GridRows& rows)
{
    m_bStopRequested = false;
    {
        FlagGuard busy(m_bBusy);
        for (int i = 0; i < rows.RowCount(); ++i) {
            DeleteFolderTree(m_folders.workFolder);
            CreateFolder(m_folders.workFolder);
            GridRow* row = rows.Row(i);
            PumpEvents();
            if (m_bStopRequested)
                break;
            if (!row || !row->IsComplete() || row->source->Text().empty())
                continue;
            ProcessFile(*row);
        }
        DeleteFolderTree(m_folders.workFolder);
    }
    if (m_hooks.runFinished)
        m_hooks.runFinished();
    return 1;
}

void RepairJob::ProcessFile(GridRow& row)
{
    const std::string sourcePath = row.source->Text();
    const std::string outputFolder = MakeUniqueTargetPath(sourcePath);
    CreateFolder(outputFolder);
    const std::string structuralTarget = outputFolder + "/" + FileNameOf(sourcePath);

    // Whatever throws outside the rebuild (tool routes, cells) fails this file
    // only; the batch goes on with the next.
    try {
        row.SetTextColor(kColorWorking);

        std::string error;
        bool repaired = false;
        try {
            CCorvanePdfParser parser;
            parser.m_pfnYield = &RepairJob::JobYield;
            parser.m_pYieldContext = this;
            repaired = parser.RepairFile(sourcePath, structuralTarget, row.status, row.progress, error);
        } catch (...) {
            repaired = false;
        }

        if (m_hooks.toolRoutes) {
            row.status->SetValue(TranslateText("Step 5 of 5 "));
            m_hooks.toolRoutes(m_folders, sourcePath, structuralTarget, [this] { PumpEvents(); });
        }
        MarkRow(row, repaired, error, outputFolder);
    } catch (...) {
        try {
            MarkRow(row, false, std::string(), outputFolder);
        } catch (...) {
            // Nothing more can be shown for this row.
        }
    }
    RemoveFolderIfEmpty(outputFolder);
}

void RepairJob::MarkRow(GridRow& row, bool repaired, const std::string& error, const std::string& outputFolder)
{
    row.progress->m_bDone = true;
    row.progress->Redraw();
    if (repaired) {
        row.link->SetValue(outputFolder);
        row.link->m_strLink = outputFolder;
        row.status->SetValue(TranslateText("Done"));
        for (GridCell* cell : {row.source, row.status, static_cast<GridCell*>(row.progress)})
            cell->SetTextColor(kColorRepaired);
        row.link->SetTextColor(kColorWorking);
    } else {
        row.link->SetValue(std::string());
        row.status->SetValue(error.empty() ? TranslateText("Fail") : error);
        row.SetTextColor(kColorFailed);
    }
}

std::string RepairJob::MakeUniqueTargetPath(const std::string& sourcePath) const
{
    const std::string name = FileNameOf(UpperCaseAscii(sourcePath));
    if (name.empty())
        return m_strDestination;
    std::string candidate = name;
    for (int n = 1; PathExists(m_strDestination + candidate); ++n)
        candidate = "(" + std::to_string(n) + ")" + name;
    return m_strDestination + candidate;
}

bool RepairJob::JobYield(void* context)
{
    // Called before every byte the scan looks at: the common path only counts.
    auto* job = static_cast<RepairJob*>(context);
    if ((++job->m_nYieldCalls & (kCallsPerClockCheck - 1)) == 0) [[unlikely]]
        job->PumpEventsWhenDue();
    return job->m_bStopRequested;
}

void RepairJob::PumpEventsWhenDue()
{
    if (std::chrono::steady_clock::now() - m_lastPump >= kPumpInterval)
        PumpEvents();
}

void RepairJob::PumpEvents()
{
    m_lastPump = std::chrono::steady_clock::now();
    if (m_hooks.pumpEvents)
        m_hooks.pumpEvents();
}

}  // namespace mendarix
