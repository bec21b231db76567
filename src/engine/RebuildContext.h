#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Diagnostics.h"
#include "base/StopToken.h"
#include "engine/RepairProgress.h"
#include "files/BinaryFile.h"
#include "files/ReadAhead.h"

namespace mendarix {

// What every stage of the rebuild works with: the source read by offset, the
// target written in order, and the ways to ask for a stop, to tell progress and
// to tell what was met. The stages hand each other values; this holds no result.
struct RebuildContext {
    const BinaryFile& source;
    std::uint32_t sourceLength = 0;
    BinaryFile& target;
    const StopToken* stop = nullptr;   // may be null
    RepairProgress* progress = nullptr;   // may be null
    Diagnostics* diagnostics = nullptr;   // may be null
    // The source's small reads, object by object in file order, go through one
    // window read ahead.
    mutable ReadAhead sourceReads{source};

    bool StopRequested() const { return mendarix::StopRequested(stop); }
    void Diagnose(DiagnosticCode code, std::uint64_t offset, std::uint32_t object, std::string message) const
    {
        if (diagnostics)
            diagnostics->Add(code, offset, object, std::move(message));
    }
    void ShowStep(RebuildStep step) const
    {
        if (progress)
            progress->Step(step);
    }
    // Shows index * 100 / total when index > 0 and the percentage changed.
    void ShowProgress(std::uint64_t index, std::uint64_t total, int& lastShown) const;
    // Up to count source bytes at offset; fewer at the end of the file.
    std::string ReadSource(std::uint32_t offset, std::size_t count) const;
    // The same, read into buffer (which keeps its size for the next read, so
    // a loop over many objects allocates and clears it once); valid until the
    // buffer's next use.
    std::string_view ReadSource(std::uint32_t offset, std::size_t count, std::vector<char>& buffer) const;
};

}  // namespace mendarix
