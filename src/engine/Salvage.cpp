// The salvage candidate, in two stages: the plan (SalvagePlan) decides every
// object of the update from the rebuilt file read back; then one writer writes
// the rebuilt file byte for byte and the update after it.
#include "engine/Salvage.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/RebuiltFile.h"
#include "engine/SalvagePlan.h"
#include "files/StagedFile.h"

namespace mendarix {
namespace {

// Writes the salvage: the rebuilt file byte for byte, a line end, the update's
// objects, a table of their numbers only, and a trailer pointing back at the
// rebuild's table; then the file gets its name. False on a stop or a failure,
// leaving nothing.
class UpdateWriter {
public:
    UpdateWriter(const RebuiltFile& rebuilt, const std::string& salvagePath, const StopToken* stop)
        : m_rebuilt(rebuilt), m_staged(salvagePath), m_stop(stop)
    {
    }

    bool Write(const std::vector<SalvageDecision>& update)
    {
        if (!CopyRebuild())
            return false;
        std::map<std::uint32_t, std::pair<std::uint64_t, std::uint32_t>> written;   // number -> offset, generation
        for (const auto& [kind, object, said] : update) {
            written[object.number] = {m_out.Position(), object.generation};
            m_out.Write(UpdateObject::Header(object.number, object.generation) + object.body +
                        std::string(UpdateObject::kEnd));
        }
        const std::uint64_t xref = m_out.Position();
        std::string table = "xref\n";
        for (const auto& [number, place] : written) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "%010llu %05u n\r\n", static_cast<unsigned long long>(place.first),
                          place.second);
            table += std::to_string(number) + " 1\n" + entry;
        }
        const std::uint32_t size = std::max<std::uint32_t>(m_rebuilt.Size(), written.rbegin()->first + 1);
        // The update's trailer repeats the rebuild's /Encrypt and /ID: readers take them from the last one.
        table += "trailer\n<< " + m_rebuilt.SourceTrailerEntries() + "/Size " + std::to_string(size) + " /Root " +
                 std::to_string(*m_rebuilt.RootNumber()) +
                 " 0 R /Prev " + std::to_string(m_rebuilt.XrefOffset()) + " >>\nstartxref\n" + std::to_string(xref) +
                 "\n%%EOF\n";
        m_out.Write(table);
        m_out.Close();
        return m_staged.Commit();
    }

private:
    bool CopyRebuild()
    {
        if (!m_staged.Created() || !m_out.OpenForWriting(m_staged.TemporaryPath()))
            return false;
        std::string piece;
        for (std::uint64_t done = 0; done < m_rebuilt.Length();) {
            if (StopRequested(m_stop))
                return false;
            piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(m_rebuilt.Length() - done, 1 << 20)));
            piece.resize(m_rebuilt.File().ReadAt(done, piece.data(), piece.size()));
            if (piece.empty())
                return false;
            m_out.Write(piece);
            done += piece.size();
        }
        m_out.Write(std::string("\n"));
        return true;
    }

    const RebuiltFile& m_rebuilt;
    StagedFile m_staged;
    BinaryFile m_out;
    const StopToken* m_stop;
};
}  // namespace

SalvageOutcome WriteSalvage(const std::string& rebuiltPath, const std::string& salvagePath,
                            const std::string& sourcePath, const StopToken* stop, Diagnostics* diagnostics,
                            const std::string& password, int threads)
{
    RebuiltFile rebuilt;
    if (!rebuilt.Open(rebuiltPath, password))
        return {};
    return WriteSalvage(rebuilt, salvagePath, sourcePath, stop, diagnostics, threads);
}

SalvageOutcome WriteSalvage(const RebuiltFile& rebuilt, const std::string& salvagePath, const std::string& sourcePath,
                            const StopToken* stop, Diagnostics* diagnostics, int threads)
{
    SalvageOutcome outcome;
    // An encrypted rebuild's update is encrypted as the rebuild is: with the
    // key the empty password or the one given opens it with, as the rebuild
    // itself was read.
    const std::optional<StandardSecurity> security = rebuilt.Security();
    if (rebuilt.Encrypted() && !security)
        return outcome;
    const SalvageDecisions decided =
        PlanSalvage(rebuilt, rebuilt.Length(), sourcePath, security ? &*security : nullptr, stop, threads);
    outcome.overBudget = decided.overBudget;
    if (diagnostics && decided.decodeBudgetSpent)
        diagnostics->Add(DiagnosticCode::SalvageDecodeBudget, 0, 0,
                         "streams left undecoded: the salvage decoded all its budget allows (256 MiB and 32 "
                         "bytes for each byte of the rebuild)");
    if (!decided.complete || decided.decisions.empty())
        return outcome;
    outcome.substitutes = decided.decisions.size();
    outcome.madePages = decided.madePages;
    outcome.written = UpdateWriter(rebuilt, salvagePath, stop).Write(decided.decisions);
    if (outcome.written && diagnostics)
        for (const Diagnostic& diagnostic : decided.Said())
            diagnostics->Add(diagnostic.code, diagnostic.offset, diagnostic.object, diagnostic.message);
    return outcome;
}

}  // namespace mendarix
