#pragma once

#include <cstdint>
#include <string>

#include "engine/Diagnostics.h"
#include "engine/RepairProgress.h"
#include "engine/TokenScan.h"

namespace mendarix {

// The structural rebuild: turns one damaged PDF into a new one by finding the
// surviving objects through fixed byte tokens, copying them unchanged and writing
// a new page tree, catalog, cross-reference table and trailer. It runs as
// stages that hand each other values: scan (the byte tokens), key (of an
// encrypted source), copy (the objects, gathering the source's index), plan
// (the new page tree) and write (the new objects, cross-reference table and
// trailer).
//
// One object serves one attempt: construct, set the yield callback, call
// RepairFile once, destroy.
class CCorvanePdfParser {
public:
    CCorvanePdfParser() = default;
    virtual ~CCorvanePdfParser() = default;
    CCorvanePdfParser(const CCorvanePdfParser&) = delete;
    CCorvanePdfParser& operator=(const CCorvanePdfParser&) = delete;

    // Rebuilds strSource into strTarget. True when the target was written
    // completely and no stop was asked for; otherwise false, with strError set for
    // the failures the user is to see (untouched on a stop). progress may be null.
    bool RepairFile(const std::string& strSource, const std::string& strTarget, RepairProgress* progress,
                    std::string& strError);

    YieldFn m_pfnYield = nullptr;
    void* m_pYieldContext = nullptr;
    // Told what the rebuild met and what it did about it; may be null.
    Diagnostics* m_pDiagnostics = nullptr;

    const TokenMarks& Marks() const { return m_marks; }
    std::uint32_t SkippedObjectStreams() const { return m_nSkippedObjectStreams; }

    // Sources this large or larger are refused: offsets are 32-bit and written as
    // signed decimal numbers.
    static constexpr std::uint64_t kMaxSourceLength = 0x80000000ull;

private:
    // What the stages handed on, kept for a caller to look at.
    TokenMarks m_marks;
    std::uint32_t m_nSkippedObjectStreams = 0;
};

}  // namespace mendarix
