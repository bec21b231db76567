// mendarix-engine: one file's rebuild and salvage, in a process of its own, so
// that whatever a hostile file does to the engine (a crash, memory or time
// without end) costs that file only. The job starts it under the file's limits
// and reads its progress and result as JSON lines on standard output.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/CorvanePdfParser.h"
#include "engine/ObjectAudit.h"
#include "engine/Salvage.h"
#include "enginechild/EngineLines.h"
#include "files/BinaryFile.h"
#include "launch/ToolProtocol.h"

namespace mendarix {
namespace {

// SIGTERM asks the rebuild and the salvage to stop where they poll.
StopToken g_stop;

void OnTerminate(int)
{
    g_stop.Request();
}

void Say(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The rebuild's steps and progress, as lines; a percentage only when it changes.
class LineProgress : public RepairProgress {
public:
    void Step(RebuildStep step) override { Say(StepLine(step)); }
    void Percent(int percent) override
    {
        if (percent != m_last)
            Say(PercentLine(m_last = percent));
    }

private:
    int m_last = -1;
};

// The rebuilt file as the rebuild read it back, for the salvage; null when
// no rebuild was published.
std::shared_ptr<const RebuiltFile> Rebuild(const EngineRequest& request, EngineResult& result,
                                           Diagnostics& diagnostics)
{
    try {
        CCorvanePdfParser parser;
        parser.m_stop = &g_stop;
        parser.m_diagnostics = &diagnostics;
        parser.m_password = request.password;
        // A file none of whose page objects survived is still salvaged: its
        // pages are made of the content streams that did.
        parser.m_keepPageless = request.makeSalvage;
        LineProgress progress;
        result.rebuilt = parser.RepairFile(request.source, request.target, &progress, result.failure);
        result.pages = parser.PagesFound();
        result.encryption = parser.Encryption();
        if (result.encryption == SourceEncryption::PasswordGiven) {
            const CCorvanePdfParser::EncryptionEntries entries = parser.RebuiltEncryption();
            result.encryptionDictionary = entries.dictionary;
            result.idEntry = entries.idEntry;
        }
        return parser.Rebuilt();
    } catch (const FileException& failure) {
        result.writeErrno = failure.m_error != 0 ? failure.m_error : EIO;
    } catch (const std::bad_alloc&) {
        result.outOfMemory = true;
    } catch (const std::exception& failure) {
        // A fault of the rebuild's: the file's diagnostics say what it was.
        diagnostics.Add(DiagnosticCode::RebuildFailed, 0, 0, std::string("rebuild stopped: ") + failure.what());
    }
    return nullptr;
}

// From the rebuild just made when there is one, else from the one at the target.
void Salvage(const EngineRequest& request, const RebuiltFile* rebuilt, EngineResult& result, Diagnostics& diagnostics)
{
    try {
        const int threads = ThreadsFromEnvironment();
        result.salvage = rebuilt ? WriteSalvage(*rebuilt, request.salvage, request.source, &g_stop, &diagnostics,
                                                threads)
                                 : WriteSalvage(request.target, request.salvage, request.source, &g_stop, &diagnostics,
                                                request.password, threads);
    } catch (const FileException&) {
        result.salvageNotWritten = true;
    } catch (const std::bad_alloc&) {
        result.salvageNotWritten = true;
        diagnostics.Add(DiagnosticCode::SalvageFailed, 0, 0, "salvage stopped: the machine ran out of memory");
    } catch (const std::exception& failure) {
        result.salvageNotWritten = true;
        diagnostics.Add(DiagnosticCode::SalvageFailed, 0, 0, std::string("salvage stopped: ") + failure.what());
    }
}

// What a reader would have to repair in the objects the rebuild copied.
void Audit(const EngineRequest& request, const RebuiltFile* rebuilt, Diagnostics& diagnostics)
{
    try {
        if (rebuilt)
            AuditObjects(*rebuilt, &g_stop, diagnostics);
        else
            AuditObjects(request.target, &g_stop, diagnostics, request.password);
    } catch (const FileException&) {
        // What could not be read is not said either way.
    } catch (const std::exception& failure) {
        diagnostics.Add(DiagnosticCode::SalvageFailed, 0, 0, std::string("audit stopped: ") + failure.what());
    }
}

int Run(const EngineRequest& request)
{
    EngineResult result;
    Diagnostics diagnostics;
    std::shared_ptr<const RebuiltFile> rebuilt;
    if (request.rebuild)
        rebuilt = Rebuild(request, result, diagnostics);
    const bool haveRebuild = request.rebuild ? result.rebuilt : ::access(request.target.c_str(), R_OK) == 0;
    const bool pageless = request.rebuild && !result.rebuilt && rebuilt;
    if (request.makeSalvage && (haveRebuild || pageless) && !g_stop.Requested()) {
        Say(SalvageStartedLine());
        Salvage(request, rebuilt.get(), result, diagnostics);
    }
    if (request.audit && haveRebuild && !g_stop.Requested())
        Audit(request, rebuilt.get(), diagnostics);
    result.diagnostics = diagnostics.Entries();
    try {
        Say(ResultLine(result));
    } catch (const std::bad_alloc&) {
        return kEngineOutOfMemoryExit;
    }
    return 0;
}

}  // namespace
}  // namespace mendarix

int main(int argc, char** argv)
{
    using namespace mendarix;
    std::signal(SIGTERM, OnTerminate);
    std::optional<EngineRequest> request = ParseEngineArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (request)
        request->password = PasswordFromJob();
    if (!request) {
        std::fprintf(stderr, "usage: %s [--rebuild] [--salvage] [--audit] -- SOURCE TARGET SALVAGE\n", argv[0]);
        return 2;
    }
    Say(ProtocolLine(kEngineProgram));
    try {
        return Run(*request);
    } catch (const std::bad_alloc&) {
        return kEngineOutOfMemoryExit;
    }
}
