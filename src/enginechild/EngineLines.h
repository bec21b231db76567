#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/CorvanePdfParser.h"
#include "engine/Diagnostics.h"
#include "engine/Salvage.h"

namespace mendarix {

// What the engine's child process is asked to do with one file, as its argument
// list: the rebuild of source into target, the salvage of target into salvage,
// or both in that order.
struct EngineRequest {
    std::string source;
    std::string target;
    std::string salvage;
    bool rebuild = true;
    bool makeSalvage = true;
    bool audit = false;   // every object of the rebuild read as a reader reads it (check)
    // What opens an encrypted source beside the empty password: handed to the
    // child on its standard input (ToolWait::password), never as an argument.
    std::string password;
};

// The engine child's last word on one file.
struct EngineResult {
    bool rebuilt = false;        // the target was written whole
    RebuildFailure failure = RebuildFailure::None;
    std::uint64_t pages = 0;     // the pages the rebuild's tree reaches
    SourceEncryption encryption = SourceEncryption::None;
    // Of a rebuild the given password opened: its encryption dictionary and
    // its trailer's /ID entry, as text, with which the candidates made from
    // it are encrypted as it is. Empty otherwise.
    std::string encryptionDictionary;
    std::string idEntry;
    int writeErrno = 0;          // writing the target failed with this error
    bool outOfMemory = false;    // memory ran out: the rebuild's, or the salvage's when rebuilt
    bool salvageNotWritten = false;
    SalvageOutcome salvage;
    std::vector<Diagnostic> diagnostics;   // what the rebuild and the salvage met, capped
};

// The protocol: the request as arguments (its password on standard input), and one JSON object per line on the
// child's standard output: {"step":"scan"} (StepCode) and {"percent":42} as the
// rebuild goes, {"salvage":"started"} when the salvage begins, {"result":{...}}
// once at the end.
std::vector<std::string> EngineArguments(const EngineRequest& request);
std::optional<EngineRequest> ParseEngineArguments(const std::vector<std::string>& arguments);

std::string StepLine(RebuildStep step);
std::string PercentLine(int percent);
std::string SalvageStartedLine();
std::string ResultLine(const EngineResult& result);

// One line the child wrote, read; nothing for a line that is none of the above.
struct EngineLine {
    std::optional<RebuildStep> step;
    std::optional<int> percent;
    bool salvageStarted = false;
    std::optional<EngineResult> result;
};
EngineLine ParseEngineLine(const std::string& line);

// The exit code of a child whose memory ran out where it could not even say so.
inline constexpr int kEngineOutOfMemoryExit = 3;
// The engine child's file name in the program folder.
inline constexpr const char* kEngineProgram = "mendarix-engine";

}  // namespace mendarix
