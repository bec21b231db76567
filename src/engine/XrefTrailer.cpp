// The write stage's end: the cross-reference table over every written object, and the trailer.
#include <cstdio>

#include "engine/ByteText.h"
#include "engine/XrefTrailer.h"

namespace mendarix {
namespace {

constexpr std::size_t kTrailerEntryRead = 3000;

std::string InUseEntry(std::uint64_t offset, std::uint32_t generation)
{
    char entry[32];
    std::snprintf(entry, sizeof(entry), "%010llu %05u n\r\n", static_cast<unsigned long long>(offset), generation);
    return entry;
}

}  // namespace

XrefTable WriteXref(const RebuildContext& context, const ObjectOffsetMap& written)
{
    XrefTable xref;
    if (context.StopRequested())
        return xref;
    const std::vector<ObjectOffsetMap::Entry> entries = written.SortedEntries();
    xref.offset = context.target.Position();
    // One entry for every number up to the largest written; normally the catalog's.
    xref.size = (entries.empty() ? 0 : entries.back().number) + 1;
    std::string table = "xref\n0 " + std::to_string(xref.size) + "\n";

    static constexpr char kFreeEntry[] = "0000000000 65535 f \n";
    std::uint32_t next = 0;
    int lastShown = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        context.ShowProgress(i, entries.size(), lastShown);
        if (context.StopRequested())
            break;
        for (; next < entries[i].number; ++next)
            table += kFreeEntry;
        table += InUseEntry(entries[i].offset, entries[i].generation);
        next = entries[i].number + 1;
        if (table.size() >= (1u << 20)) {
            context.target.Write(table);
            table.clear();
        }
    }
    context.target.Write(table);
    return xref;
}

RebuiltIndex WriteTrailer(const RebuildContext& context, const TokenMarks& marks, const SourceIndex& index,
                          std::uint32_t catalog, const XrefTable& xref, const ObjectOffsetMap& written)
{
    RebuiltIndex rebuilt;
    if (const auto id = marks.IdEntry())
        rebuilt.idEntry = TrailerIdEntry(context.ReadSource(*id, kTrailerEntryRead));
    if (const auto encrypt = marks.EncryptEntry())
        rebuilt.encryptEntry = TrailerEncryptEntry(context.ReadSource(*encrypt, kTrailerEntryRead));

    // A trailer cut off takes its /Encrypt entry with it; the encryption
    // dictionary usually survives as an object of its own, and readers that are
    // not told of it would take encrypted bytes for plain ones.
    if (rebuilt.encryptEntry.empty() && index.encryptionNumber != 0)
        rebuilt.encryptEntry = "/Encrypt " + std::to_string(index.encryptionNumber) + " " +
                               std::to_string(index.encryptionGeneration) + " R";
    // /ID travels only together with /Encrypt. Source bytes pass through unchanged.
    if (rebuilt.encryptEntry.empty())
        rebuilt.idEntry.clear();

    std::string trailer(kTrailerOpening);
    if (!rebuilt.encryptEntry.empty())
        trailer += rebuilt.encryptEntry + "\r\n" + (rebuilt.idEntry.empty() ? "" : rebuilt.idEntry + "\r\n");
    trailer += "/Size " + std::to_string(xref.size) + "\r\n/Root " + std::to_string(catalog) +
               " 0 R \r\n>>\r\nstartxref\r\n" + std::to_string(xref.offset) + "\r\n%%EOF\n";
    context.target.Write(trailer);

    rebuilt.xrefOffset = xref.offset;
    rebuilt.size = xref.size;
    rebuilt.root = catalog;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> offsets;
    for (const ObjectOffsetMap::Entry& entry : written.SortedEntries())
        offsets.emplace_back(entry.number, entry.offset);
    rebuilt.PlaceObjects(offsets);
    return rebuilt;
}

}  // namespace mendarix
