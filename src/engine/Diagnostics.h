#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/DiagnosticCode.h"

namespace mendarix {

// One thing a repair met and what it did about it: a stable code, where in the
// file it was (byte offset, object number; 0 when not known), and a short
// English message for whoever reads the report.
struct Diagnostic {
    DiagnosticCode code = DiagnosticCode::More;
    std::uint64_t offset = 0;
    std::uint32_t object = 0;
    std::string message;

    bool operator==(const Diagnostic& other) const = default;
};

// True when any of them tells damage met (IsDamage), not only what a sound file shows.
bool AnyDamage(const std::vector<Diagnostic>& diagnostics);

// A diagnostic on one line, as the command line's -v and the window's tooltip
// show it: "[no-endobj] offset 1234, object 12: object header without endobj".
std::string DiagnosticLine(const Diagnostic& diagnostic);

// What one file's repair met, in the order met. Kept in memory for that file
// only, and capped: after kMost entries one "more" entry says how many were
// left out, so a file of a million damaged objects cannot fill the memory.
class Diagnostics {
public:
    static constexpr std::size_t kMost = 1000;

    void Add(DiagnosticCode code, std::uint64_t offset, std::uint32_t object, std::string message);
    // The entries, with the "more" entry last when any were left out.
    std::vector<Diagnostic> Entries() const;
    std::size_t Count() const { return m_entries.size() + m_leftOut; }

private:
    std::vector<Diagnostic> m_entries;
    std::size_t m_leftOut = 0;
};

}  // namespace mendarix
