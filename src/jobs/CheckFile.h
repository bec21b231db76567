#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CorvanePdfParser.h"
#include "engine/Diagnostics.h"
#include "launch/ChildProcess.h"

namespace mendarix {

// What a check of one file concluded.
enum class CheckVerdict {
    Sound,     // rebuilt and salvaged with nothing met or dropped
    Damaged,   // the rebuild or the salvage met damage, or nothing was left to keep
    Failed,    // the file could not be checked: it does not open, or the engine gave no result
};

// Its stable name in the report: "sound", "damaged", "failed".
const char* CheckVerdictCode(CheckVerdict verdict);

// What the structural rebuild and the salvage would find in a file and what they would drop.
struct CheckResult {
    std::string source;
    std::uint64_t size = 0;
    CheckVerdict verdict = CheckVerdict::Failed;
    std::uint64_t pages = 0;   // the pages a rebuild would keep
    SourceEncryption encryption = SourceEncryption::None;
    std::string failure;       // why there would be no rebuild, in English; empty when there would be one
    std::vector<Diagnostic> diagnostics;
};

// Rebuilds and salvages source in the engine's child process (from
// programFolder, under wait's limits) into files of its own in workFolder, a
// run's private folder, and removes them: nothing is written anywhere else, and
// the source is only read.
CheckResult CheckFile(const std::string& programFolder, const std::string& workFolder, const std::string& source,
                      const ToolWait& wait);

}  // namespace mendarix
