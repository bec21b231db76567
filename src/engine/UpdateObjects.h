#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/SalvageDecisions.h"
#include "engine/SalvageSubstitutes.h"
#include "engine/StandardSecurity.h"

namespace mendarix {

// The objects the update is to hold, as the plan decides them, in that order:
// each number once (the first decision wins), within a byte budget past which
// the salvage is given up. Streams are sealed here, with the object's key when
// the rebuild is encrypted, so that what is counted is what will be written.
class UpdateObjects {
public:
    UpdateObjects(std::uint64_t rebuildLength, const StandardSecurity* security)
        : m_size(rebuildLength + 1), m_budget(4 * rebuildLength + (64u << 20)), m_security(security)
    {
    }

    // A stream: its dictionary's entries but /Length, and its plain data.
    bool AddStream(SalvageDecisionKind kind, std::uint32_t number, std::uint32_t generation, const std::string& entries,
                   const std::string& data, std::vector<Diagnostic> said = {})
    {
        const std::string sealed = m_security ? m_security->Encrypt(number, generation, data) : data;
        return Add(kind, number, generation,
                   "<< " + entries + "/Length " + std::to_string(sealed.size()) + " >>\nstream\n" + sealed +
                       "\nendstream",
                   std::move(said));
    }

    bool Add(std::uint32_t number, const NewObject& object)
    {
        const std::vector<Diagnostic> said{SaidOfSubstitute(object.kind, number)};
        return object.streamData ? AddStream(object.kind, number, 0, object.value, *object.streamData, said)
                                 : Add(object.kind, number, 0, object.value, said);
    }

    // False once the update has grown past its budget: the salvage is given up.
    bool Add(SalvageDecisionKind kind, std::uint32_t number, std::uint32_t generation, std::string body,
             std::vector<Diagnostic> said = {})
    {
        if (!m_numbers.emplace(number, m_decisions.size()).second)
            return true;
        m_size += UpdateObject::Header(number, generation).size() + body.size() + UpdateObject::kEnd.size();
        m_decisions.push_back({kind, {number, generation, std::move(body)}, std::move(said)});
        m_overBudget = m_size > m_budget;
        return !m_overBudget;
    }

    // What is said of the object written under `number`; nothing when none is.
    void Say(std::uint32_t number, Diagnostic said)
    {
        if (const auto decided = m_numbers.find(number); decided != m_numbers.end())
            m_decisions[decided->second].said.push_back(std::move(said));
    }

    bool OverBudget() const { return m_overBudget; }
    std::vector<SalvageDecision> Take() { return std::move(m_decisions); }

private:
    std::uint64_t m_size;   // of the salvage so far: the rebuild, a line end, the objects
    std::uint64_t m_budget;
    const StandardSecurity* m_security;
    bool m_overBudget = false;
    std::unordered_map<std::uint32_t, std::size_t> m_numbers;   // number -> its decision
    std::vector<SalvageDecision> m_decisions;
};

}  // namespace mendarix
