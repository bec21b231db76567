#include "engine/Diagnostics.h"

#include <algorithm>

namespace mendarix {

bool AnyDamage(const std::vector<Diagnostic>& diagnostics)
{
    return std::any_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& d) { return IsDamage(d.code); });
}

void Diagnostics::Add(DiagnosticCode code, std::uint64_t offset, std::uint32_t object, std::string message)
{
    if (m_entries.size() < kMost)
        m_entries.push_back({code, offset, object, std::move(message)});
    else
        ++m_leftOut;
}

std::string DiagnosticLine(const Diagnostic& diagnostic)
{
    std::string where;
    if (diagnostic.offset != 0)
        where += "offset " + std::to_string(diagnostic.offset);
    if (diagnostic.object != 0)
        where += (where.empty() ? "" : ", ") + std::string("object ") + std::to_string(diagnostic.object);
    return "[" + std::string(CodeText(diagnostic.code)) + "] " + where + (where.empty() ? "" : ": ") + diagnostic.message;
}

std::vector<Diagnostic> Diagnostics::Entries() const
{
    std::vector<Diagnostic> entries = m_entries;
    if (m_leftOut > 0)
        entries.push_back({DiagnosticCode::More, 0, 0, std::to_string(m_leftOut) + " more left out"});
    return entries;
}

}  // namespace mendarix
