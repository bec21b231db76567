#include "jobs/CheckFile.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/CrossReferenceCheck.h"
#include "files/BinaryFile.h"
#include "imaging/GuidText.h"
#include "jobs/FolderHelpers.h"
#include "jobs/Outcome.h"
#include "jobs/OutputFolder.h"
#include "jobs/RepairEngineRun.h"

namespace mendarix {

const char* CheckVerdictCode(CheckVerdict verdict)
{
    switch (verdict) {
    case CheckVerdict::Sound:
        return "sound";
    case CheckVerdict::Damaged:
        return "damaged";
    case CheckVerdict::Failed:
        break;
    }
    return "failed";
}

CheckResult CheckFile(const std::string& programFolder, const std::string& workFolder, const std::string& source,
                      const ToolWait& wait)
{
    CheckResult check;
    check.source = source;
    struct stat info {};
    if (::stat(source.c_str(), &info) == 0)
        check.size = static_cast<std::uint64_t>(info.st_size);

    EngineRequest request;
    request.source = source;
    // The salvage too: it reads the streams the rebuild copies as they are,
    // and names the damage it finds there.
    request.target = workFolder + NewGuidText() + ".pdf";
    request.salvage = workFolder + NewGuidText() + ".pdf";
    // And every object copied read as a reader reads it: damage a reader must
    // repair, though nothing of it is lost, is damage.
    request.audit = true;
    request.password = wait.password;
    ToolWait engineWait = wait;
    engineWait.limits.wallSeconds = 0;   // the engine answers to the file's budget only
    const RepairEngineRun run = RunRepairEngine(programFolder, request, engineWait, nullptr);
    // Fresh names in the run's private folder: only regular files of this
    // user's under them go, through the folder itself, never what a link names.
    if (const int folder = ::open(workFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); folder >= 0) {
        RemoveOwnFilesAt(folder, {FileNameOf(request.target), FileNameOf(request.salvage)});
        ::close(folder);
    }

    if (const std::optional<EngineFailure> failure = FailureOf(run)) {
        check.failure = failure->message;
        check.diagnostics.push_back({failure->code, 0, 0, failure->message});
        return check;
    }
    const EngineResult& result = *run.result;
    check.pages = result.pages;
    check.encryption = result.encryption;
    // What a reader meets before any object: the rebuild writes its own table
    // and never reads the source's. A few bounded reads, no decoding.
    BinaryFile file;
    if (file.OpenForReading(source))
        check.diagnostics = CheckCrossReference(file);
    check.diagnostics.insert(check.diagnostics.end(), result.diagnostics.begin(), result.diagnostics.end());
    check.failure = result.rebuilt ? std::string() : std::string(FailureText(result.failure));
    // Damage is whatever the rebuild met, or a file it could keep nothing of;
    // a file it could not read, or could not write into the work folder, is
    // not known either way.
    const Outcome outcome = result.rebuilt ? Outcome::Repaired : OutcomeOf(result.failure);
    const bool unchecked = outcome == Outcome::CannotOpen || outcome == Outcome::TooLarge ||
                           outcome == Outcome::CannotCreate || outcome == Outcome::LongName ||
                           result.writeErrno != 0 || result.outOfMemory;
    check.verdict = unchecked                                       ? CheckVerdict::Failed
                    : result.rebuilt && !AnyDamage(check.diagnostics) ? CheckVerdict::Sound
                                                                        : CheckVerdict::Damaged;
    if (result.writeErrno != 0)
        check.failure = std::string("the work folder cannot be written: ") + std::strerror(result.writeErrno);
    else if (result.outOfMemory)
        check.failure = "the repair engine ran out of memory";
    return check;
}

}  // namespace mendarix
