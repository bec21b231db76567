// The salvage's plan: walk every page the rebuild lists with what it
// inherits, find what is missing or damaged, and decide every object of the
// update with what is to be said of it. Nothing is written here.
#include "engine/SalvagePlan.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/ContentOperators.h"
#include "engine/CutContent.h"
#include "engine/DeflateRestore.h"
#include "engine/DictionaryEntries.h"
#include "engine/NearMisses.h"
#include "engine/NumberSet.h"
#include "engine/PdfSyntax.h"
#include "engine/PlainStream.h"
#include "engine/RebuiltFile.h"   // ReferenceNumber, ReferencesIn
#include "engine/SourceIndex.h"   // kMaxObjectNumber
#include "engine/StreamDecode.h"
#include "engine/SalvageSubstitutes.h"
#include "engine/UpdateObjects.h"
#include "base/SideBySide.h"

namespace mendarix {
namespace {

constexpr std::size_t kMaxSubstitutes = 100000;   // bounds what one salvage may append
constexpr int kMaxTreeDepth = 256;
constexpr std::size_t kSalvageNodeRead = kTreeObjectRead;   // a dictionary, and more
constexpr std::size_t kFontRead = 32u << 20;       // of one embedded font program, packed or inflated
// Everything the salvage decodes, all streams together: a file of many small
// decompression bombs costs this much work (and 32 bytes for each byte of the
// rebuild, which a sound file's content never comes near), not that of every
// bomb in full.
constexpr std::size_t kDecodeBudget = 256u << 20;
constexpr std::size_t kDecodedPerByte = 32;
// Decoded streams kept for the next look at them, all together.
constexpr std::size_t kDecodedKept = 16u << 20;
// The content streams' texts read at a time for the look ahead on several threads.
constexpr std::size_t kAheadBatch = 16u << 20;
constexpr std::size_t kStreamHeadRead = 4096;       // enough for a stream's dictionary
constexpr std::size_t kImageRead = 16u << 20;       // of an image, packed, looked at for damaged Flate data
constexpr std::size_t kPrefixRead = 16384;          // of a stream, for what its first kilobyte inflates to
constexpr std::size_t kPrefixJudged = 1024;
// What the searches for a damaged stream's bytes may decode, symbols of one
// stream and of all of a file's: a few seconds and half a minute, about.
constexpr std::uint64_t kRestoreSymbolsPerStream = 64u << 20;
constexpr std::uint64_t kRestoreSymbolsPerFile = 512u << 20;
constexpr std::size_t kReferenceRead = 65536;       // of an object, for the numbers it refers to
constexpr std::size_t kFirstEntryRead = 256;        // an object's header and its dictionary's first entry
constexpr std::size_t kResourcesKept = 4096;        // a page's resources remembered as checked, up to this size
constexpr const char* kA4 = "[0 0 595 842]";
constexpr std::size_t kPagesSized = 32;   // pages whose text tells a lost page size
constexpr const char* kBlankContent = " ";   // what a blank page's lost content stream reads as

// A dictionary read from an object's text or from a value: its entries view
// into the text it keeps (so it is never copied or moved).
class Dictionary {
public:
    // From an object's text ("12 0 obj << ... >>") or from a value ("<< ... >>").
    explicit Dictionary(std::string text, bool isValue = false)
        : m_text(std::move(text)), m_entries(isValue ? ReadValueEntries(m_text) : ReadDictionaryEntries(m_text)),
          m_read(&m_entries)
    {
    }
    // One the rebuild read already: its entries are not read again.
    explicit Dictionary(const TreeDictionary& kept) : m_read(&kept.entries) {}
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    const std::vector<DictionaryEntry>& Entries() const { return *m_read; }
    const DictionaryEntry* Find(std::string_view key) const
    {
        for (const DictionaryEntry& entry : *m_read)
            if (entry.key == key)
                return &entry;
        return nullptr;
    }

private:
    std::string m_text;
    std::vector<DictionaryEntry> m_entries;
    const std::vector<DictionaryEntry>* m_read;   // these, or those the rebuild kept
};

// The keys a content stream's dictionary may hold: its data and how it is packed.
bool IsContentStreamKey(std::string_view key)
{
    return key == "/Length" || key == "/Filter" || key == "/DecodeParms";
}

// An object's value as its text holds it, past "N G obj"; empty when the
// text begins with no header.
std::string ObjectValue(const std::string& text)
{
    const std::optional<std::size_t> start = ObjectBodyStart(text);
    return start ? text.substr(*start) : std::string();
}

Diagnostic SaidOfRepairedContent(std::uint32_t number)
{
    return {DiagnosticCode::ContentRepaired, 0, number,
            "content stream whose data stops decoding part-way: written up to its last complete operator before the "
            "damage"};
}

// What a stream holds, as far as a search for its damaged bytes can judge it.
enum class Holds { Content, Other };

// A stream as the salvage decoded it.
struct DecodedStream {
    std::optional<std::string> data;
    InflateDamage damage;
};

class SalvagePlan {
public:
    // An encrypted rebuild's streams are decrypted with security; its source's
    // cut end is not read (it would need the source's key and layout).
    SalvagePlan(const RebuildObjects& file, std::uint64_t fileLength, const std::string& sourcePath,
                const StandardSecurity* security, const StopToken* stop, int threads)
        : m_file(file), m_sourcePath(security ? std::string() : sourcePath), m_security(security), m_stop(stop),
          m_threads(threads), m_decodeLeft(kDecodeBudget + kDecodedPerByte * static_cast<std::size_t>(fileLength))
    {
    }

    // Walks the page tree from the catalog and decides every object the update
    // holds: the pages and streams written again, the pages made, the
    // substitutes for what is missing (Substitutes, added last); false on a
    // stop or once the update passed its budget.
    bool Walk(UpdateObjects& update)
    {
        const auto root = m_file.RootNumber();
        if (!root)
            return true;
        const Dictionary catalog(m_file.TreeObjectText(*root));
        const DictionaryEntry* pages = catalog.Find("/Pages");
        const auto number = pages ? ReferenceNumber(pages->value) : std::nullopt;
        if (number && !WalkNode(*number, Inherited(), 0, 0))
            return false;
        CheckFontPrograms();
        // The restored streams first: each carries its dictionary mended, if
        // it was, and its data put back; a mend of the same object would not.
        return MendPages(update) && RepairDamagedForms(update) &&
               (!number || AddPagesOfLostPageObjects(*number, update)) && MendFirstKeysOfEveryObject() &&
               WriteRestored(update) && WriteMended(update);
    }

    // The substitutes for missing objects, to write after the pages.
    const std::map<std::uint32_t, NewObject>& Substitutes() const { return m_objects; }
    // True when streams went undecoded because the salvage's decode budget was spent.
    bool DecodeBudgetSpent() const { return m_decodeBudgetSpent; }
    // What one flipped byte made of objects, mended: the object's number and what.
    const std::vector<std::pair<std::uint32_t, NearMiss>>& NearMisses() const { return m_nearMisses; }
    std::size_t MadePages() const { return m_madePages; }

private:
    // What a page takes from the nodes above it.
    struct Inherited {
        std::string resources;
        std::string mediaBox;
    };
    struct Page {
        std::uint32_t number;
        Inherited inherited;
        std::vector<std::uint32_t> contents;   // its content streams
        std::uint32_t lister = 0;              // the node whose /Kids lists it
        bool namesParent = true;               // it has a /Parent of its own
    };

    bool WalkNode(std::uint32_t number, Inherited inherited, int depth, std::uint32_t lister)
    {
        if (StopRequested(m_stop))
            return false;
        if (depth > kMaxTreeDepth || !m_visited.Insert(number))
            return true;
        // A node or page the rebuild read back and kept is not read again: its
        // text is looked at for near misses as kept, and only a mended one is
        // read as mended.
        const TreeDictionary* kept = m_mendedObjects.count(number) ? nullptr : m_file.KeptTreeDictionary(number);
        if (kept) {
            NoteMended(number, m_treeScreen.Mend(kept->text, Holder()));
            if (m_mendedObjects.count(number))
                kept = nullptr;
        }
        std::optional<Dictionary> read;
        if (kept)
            read.emplace(*kept);
        else
            read.emplace(TreeObjectText(number));
        const Dictionary& node = *read;
        if (const DictionaryEntry* resources = node.Find("/Resources"))
            inherited.resources.assign(resources->value);
        if (const DictionaryEntry* mediaBox = node.Find("/MediaBox"))
            inherited.mediaBox.assign(mediaBox->value);
        const DictionaryEntry* kids = node.Find("/Kids");
        if (!kids) {   // a page
            CheckResources(number, inherited.resources);
            if (!inherited.mediaBox.empty())
                CountMediaBox(inherited.mediaBox);
            const DictionaryEntry* contents = node.Find("/Contents");
            m_pages.push_back({number, std::move(inherited),
                               contents ? ReferencesIn(contents->value) : std::vector<std::uint32_t>(), lister,
                               node.Find("/Parent") != nullptr});
            return true;
        }
        m_nodeLister[number] = lister;
        for (std::uint32_t kid : ReferencesIn(kids->value))
            if (!WalkNode(kid, inherited, depth + 1, number))
                return false;
        return true;
    }

    // What survives of a lost font's name: writers put a font's descendant and
    // descriptor right after it, so the first of the next few objects that
    // names a font (/BaseFont or /FontName) most likely names this one.
    std::string LostFontName(std::uint32_t number) const
    {
        for (std::uint32_t next = number + 1; next <= number + 3; ++next) {
            const Dictionary object(m_file.ObjectText(next, kSalvageNodeRead));
            const DictionaryEntry* type = object.Find("/Type");
            const DictionaryEntry* subtype = object.Find("/Subtype");
            const DictionaryEntry* name = nullptr;
            if (subtype && subtype->value.rfind("/CIDFontType", 0) == 0)
                name = object.Find("/BaseFont");   // a descendant font
            else if (type && type->value == "/FontDescriptor")
                name = object.Find("/FontName");
            else if (type && type->value == "/Font")
                return {};   // another font's own object: its name is not this one's
            if (name && !name->value.empty() && name->value[0] == '/')
                return std::string(name->value);
        }
        return {};
    }

    // A tree object's text as the salvage took it: mended, or read whole.
    std::string TreeText(std::uint32_t number) const
    {
        const auto mended = m_mendedObjects.find(number);
        return mended != m_mendedObjects.end() ? mended->second : m_file.TreeObjectText(number);
    }

    // An object's text, read once, its near misses mended by `mend`.
    template <typename Mend>
    std::string TextMended(std::uint32_t number, Mend mend)
    {
        if (const auto mended = m_mendedObjects.find(number); mended != m_mendedObjects.end())
            return mended->second;
        std::string text = m_file.TreeObjectText(number);
        NoteMended(number, mend(text, Holder()));
        if (const auto mended = m_mendedObjects.find(number); mended != m_mendedObjects.end())
            return mended->second;
        return text;
    }

    // Whether the rebuild holds an object: what a mend asks of a reference.
    HoldsObject Holder() const
    {
        return [this](std::uint32_t n) { return m_file.Holds(n); };
    }

    void NoteMended(std::uint32_t number, std::optional<MendedText> mended)
    {
        if (!mended || !m_mendedObjects.emplace(number, std::move(mended->text)).second)
            return;
        for (NearMiss& miss : mended->mended)
            m_nearMisses.push_back({number, std::move(miss)});
    }

    // A page-tree object's text, its near misses mended.
    std::string TreeObjectText(std::uint32_t number)
    {
        return TextMended(number, [this](std::string_view text, const HoldsObject& holds) {
            return m_treeScreen.Mend(text, holds);
        });
    }

    // A resource dictionary kept as an object of its own, its near misses mended.
    std::string ResourceObjectBody(std::uint32_t number)
    {
        return ObjectValue(TextMended(number, MendResourceObject));
    }

    // A stream read whole, its near misses mended and written again with
    // them: names whose slash a flipped byte took ("zFilter"), and a /Length
    // that does not reach its "endstream". Only streams the salvage decodes
    // anyway are looked at (content, forms, font programs): images would be
    // read whole for it. The text to decode: the mended one, when there is one.
    std::string StreamMended(std::uint32_t number, std::string text, std::size_t limit)
    {
        if (const auto kept = m_mendedObjects.find(number); kept != m_mendedObjects.end())
            return kept->second;
        if (text.size() >= limit)
            return text;
        std::optional<MendedText> mended = MendStreamNames(text);
        if (std::optional<MendedText> length = MendStreamLength(mended ? mended->text : text); length && mended) {
            mended->text = std::move(length->text);
            mended->mended.insert(mended->mended.end(), length->mended.begin(), length->mended.end());
        } else if (length) {
            mended = std::move(length);
        }
        NoteMended(number, std::move(mended));
        const auto kept = m_mendedObjects.find(number);
        return kept != m_mendedObjects.end() ? kept->second : text;
    }

    // Every object whose dictionary begins with a bare word (a first key whose
    // slash a flip took: "<< zAscent 78"), mended: fonts, descriptors and
    // images are read by readers alone, not by the walk. Each object's first
    // bytes tell whether it needs it; only then is it read whole. Not in an
    // encrypted rebuild, whose objects are written again sealed only as streams.
    bool MendFirstKeysOfEveryObject()
    {
        for (std::uint32_t number : m_file.Numbers()) {
            if (StopRequested(m_stop))
                return false;
            MendFirstKeysOf(number);
        }
        return true;
    }

    // The object's dictionary mended when its first bytes show a first key
    // whose slash a flip took, read whole for it (up to a few megabytes).
    void MendFirstKeysOf(std::uint32_t number)
    {
        constexpr std::size_t kHead = 96, kWhole = 4u << 20;
        if (m_security || m_mendedObjects.count(number) || !MendFirstKeys(m_file.ObjectText(number, kHead)))
            return;
        const std::string text = m_file.ObjectText(number, kWhole);
        if (text.size() < kWhole)
            NoteMended(number, MendFirstKeys(text));
    }

    // The mended objects no page or node written again took in.
    bool WriteMended(UpdateObjects& update)
    {
        for (const auto& [number, text] : m_mendedObjects) {
            const std::optional<std::size_t> value = ObjectBodyStart(text);
            if (value && !update.Add(SalvageDecisionKind::ObjectMended, number, HeaderGeneration(text),
                                     text.substr(*value)))
                return false;
        }
        return true;
    }

    // The value of a dictionary entry, followed when it is a reference.
    std::string Resolved(std::string_view value) const
    {
        const auto number = ReferenceNumber(value);
        if (!number)
            return std::string(value);
        return ObjectValue(m_file.ObjectText(*number));
    }

    // The resource dictionary's categories, each a dictionary of names to
    // references: every reference to a missing object gets a substitute.
    void CheckResources(std::uint32_t page, const std::string& resources)
    {
        // Pages mostly share their resources: those checked before need no new
        // look, but their lost colour spaces and fonts are this page's too.
        const bool keep = resources.size() <= kResourcesKept;
        if (const auto checked = keep ? m_checkedResources.find(resources) : m_checkedResources.end();
            checked != m_checkedResources.end()) {
            for (const LostResource& lost : checked->second)
                if (m_objects.size() < kMaxSubstitutes)
                    m_lostResources.push_back({page, lost});
            return;
        }
        std::vector<LostResource> lostHere;
        const auto resourcesNumber = ReferenceNumber(resources);
        const Dictionary categories(resourcesNumber ? ResourceObjectBody(*resourcesNumber) : resources, true);
        // Inline resources read here as FontResources reads them: whether they
        // name fonts is known from this one reading.
        if (keep && !resourcesNumber && categories.Find("/Font"))
            m_resourcesNamingFonts.insert(resources);
        for (const DictionaryEntry& category : categories.Entries()) {
            const NewObject substitute = Substitute(category.key);
            if (substitute.value.empty())
                continue;
            const Dictionary names(Resolved(category.value), true);
            const bool font = category.key == "/Font";
            for (const DictionaryEntry& resource : names.Entries()) {
                const auto number = ReferenceNumber(resource.value);
                if (!number || m_objects.size() >= kMaxSubstitutes)
                    continue;
                if (m_file.Holds(*number)) {
                    if (font && m_checkedFonts.Insert(*number))
                        m_fontsToCheck.push_back(*number);
                    else if (category.key == "/XObject")
                        m_xObjects.insert(*number);
                    continue;
                }
                if (!m_objects.count(*number))
                    m_objects.emplace(*number, font ? FontSubstitute(StandardFontFor(LostFontName(*number))) : substitute);
                if (font || category.key == "/ColorSpace") {
                    lostHere.push_back({std::string(resource.key), *number, font});
                    m_lostResources.push_back({page, lostHere.back()});
                }
            }
        }
        if (keep)
            m_checkedResources.emplace(resources, std::move(lostHere));
    }

    // Pages in a row mostly have one size: the last size counted is looked at first.
    void CountMediaBox(const std::string& box)
    {
        if (m_lastMediaBox == m_mediaBoxes.end() || m_lastMediaBox->first != box)
            m_lastMediaBox = m_mediaBoxes.try_emplace(box, 0).first;
        ++m_lastMediaBox->second;
    }

    // The size of pages that lost theirs: the most common among the pages
    // that kept one; when none did, the one where the pages' text stands
    // suggests (read from up to kPagesSized of them); A4 when it suggests none.
    template <typename Contents>
    std::string SizeForLostSizes(const Contents& pages)
    {
        std::string commonSize = kA4;
        std::size_t most = 0;
        for (const auto& [box, count] : m_mediaBoxes)
            if (count > most) {
                most = count;
                commonSize = box;
            }
        if (most > 0)
            return commonSize;
        std::vector<std::vector<std::pair<double, double>>> starts;
        for (const std::vector<std::uint32_t>& streams : pages) {
            if (starts.size() == kPagesSized)
                break;
            std::vector<std::pair<double, double>>& page = starts.emplace_back();
            for (std::uint32_t stream : streams) {
                const std::vector<std::pair<double, double>> lines = TextLineStarts(DecodedContent(stream));
                page.insert(page.end(), lines.begin(), lines.end());
            }
        }
        return PageSizeFromText(starts).value_or(kA4);
    }

    // Content streams that no page names, because the page objects that named
    // them were cut away, zeroed or lost with an object stream, become pages
    // after the surviving ones, in the order of their numbers: the most common
    // page size, a substitute for every font name the content sets, nothing
    // else invented. A stream that leaves graphics states saved is one page with
    // the streams numbered right after it, until the states are restored, as a
    // page's list of streams was. The root node is written again with them.
    bool AddPagesOfLostPageObjects(std::uint32_t root, UpdateObjects& update)
    {
        NumberSet named;
        for (const Page& page : m_pages)
            for (std::uint32_t stream : page.contents)
                named.Insert(stream);
        struct Group {
            std::vector<std::uint32_t> streams;
            bool paints = false;
            // Every stream of it holds nothing but white space, or lost what
            // it painted to damage: a page that was there all the same.
            bool keepsPlace = true;
            int unrestored = 0;
        };
        std::vector<Group> found;
        std::uint32_t previous = 0;
        for (std::uint32_t number : m_file.Numbers()) {
            if (StopRequested(m_stop))
                return false;
            // A stream some object refers to is that object's (a page's
            // second content stream, a glyph, a form, an appearance), never
            // a page of its own.
            if (named.Contains(number) || m_visited.Contains(number) || Referenced(number))
                continue;
            const auto content = LostPageContent(number, update);
            if (!content)
                return false;
            if (content->empty())
                continue;
            const ContentShape shape = ReadContentShape(*content);
            if (found.empty() || found.back().unrestored <= 0 || number != previous + 1)
                found.emplace_back();
            found.back().streams.push_back(number);
            found.back().paints = found.back().paints || shape.paints;
            found.back().keepsPlace =
                found.back().keepsPlace && (*content == kBlankContent || m_spoiledLostContent.Contains(number));
            found.back().unrestored += shape.unrestoredStates;
            previous = number;
        }
        // Blank pages' streams among the lost pages' (a book's empty versos),
        // and those whose damage took all they painted, are pages too, so
        // that the pages after them keep their places; on their own they tell
        // of no lost page.
        const bool pagesLost = std::any_of(found.begin(), found.end(), [](const Group& g) { return g.paints; });
        std::vector<std::vector<std::uint32_t>> groups;
        for (Group& group : found)
            if (group.paints || (pagesLost && group.keepsPlace))
                groups.push_back(std::move(group.streams));
        if (groups.empty())
            return true;

        // Each made page goes where its page object stood: after the surviving
        // page of the largest number below its first content stream (writers
        // put a page's content right after it), else before the first page.
        struct Placement {
            std::uint32_t node;
            std::uint32_t neighbour;   // the kid it goes after (before, when first)
            bool first;
            std::uint32_t page;
        };
        std::vector<Placement> placements;
        const std::string size = SizeForLostSizes(groups);
        for (const std::vector<std::uint32_t>& group : groups) {
            const Page* before = nullptr;
            for (const Page& surviving : m_pages)
                if (surviving.number < group.front() && (!before || surviving.number > before->number))
                    before = &surviving;
            const Page* at = before ? before : m_pages.empty() ? nullptr : &m_pages.front();
            const std::uint32_t node = at && at->lister != 0 ? at->lister : root;
            Page page{m_nextFresh++, {}, group};
            const auto fonts = FontResources(page, update);
            if (!fonts)
                return false;
            std::string contents;
            for (std::uint32_t stream : group)
                contents += std::to_string(stream) + " 0 R ";
            std::string dictionary = "<< /Type /Page /Parent " + std::to_string(node) + " 0 R /MediaBox " + size;
            if (*fonts != 0)
                dictionary += " /Resources " + std::to_string(*fonts) + " 0 R";
            std::string numbers;
            for (std::uint32_t stream : group)
                numbers += (numbers.empty() ? "" : ", ") + std::to_string(stream);
            if (!update.Add(SalvageDecisionKind::PageMade, page.number, 0,
                            dictionary + " /Contents [" + contents + "] >>",
                            {{DiagnosticCode::PageMade, 0, page.number,
                              "page made of content streams no page named: objects " + numbers}}))
                return false;
            placements.push_back({node, at && at->lister != 0 ? at->number : 0, !before, page.number});
            ++m_madePages;
        }
        return PlaceMadePages(placements, update);
    }

    // Writes again each node that takes made pages, with them among its kids,
    // and every node above it with its /Count grown by the pages under it.
    template <typename Placements>
    bool PlaceMadePages(const Placements& placements, UpdateObjects& update)
    {
        std::map<std::uint32_t, std::uint64_t> added;   // node -> pages made under it
        for (const auto& placement : placements) {
            std::unordered_set<std::uint32_t> seen;
            for (std::uint32_t node = placement.node; node != 0 && seen.insert(node).second;) {
                ++added[node];
                const auto up = m_nodeLister.find(node);
                node = up == m_nodeLister.end() ? 0 : up->second;
            }
        }
        for (const auto& [node, count] : added) {
            const std::string text = TreeText(node);
            const Dictionary dictionary(text);
            std::string rewritten = "<<";
            for (const DictionaryEntry& entry : dictionary.Entries()) {
                std::string value(entry.value);
                if (entry.key == "/Kids")
                    value = KidsWithMadePages(value, node, placements);
                else if (entry.key == "/Count")
                    value = std::to_string(ReadUnsigned(value).value_or(0) + count);
                rewritten += " " + std::string(entry.key) + " " + value;
            }
            if (!update.Add(SalvageDecisionKind::NodeWrittenAgain, node, HeaderGeneration(text), rewritten + " >>"))
                return false;
        }
        return true;
    }

    // A /Kids array with the pages made for `node` in their places: after the
    // kid each follows, before the first kid, or at the end when its kid is not there.
    template <typename Placements>
    static std::string KidsWithMadePages(const std::string& kids, std::uint32_t node, const Placements& placements)
    {
        if (kids.size() < 2 || kids.front() != '[' || kids.back() != ']')
            return kids;
        std::vector<std::string> values;   // the array's values, as written
        const PdfSyntax syntax(kids);
        for (std::size_t at = syntax.SkipSpace(1); at < kids.size() - 1; at = syntax.SkipSpace(at)) {
            const auto end = syntax.ValueEnd(at);
            if (!end || *end <= at || *end > kids.size() - 1)
                return kids;
            values.emplace_back(kids.substr(at, *end - at));
            at = *end;
        }
        auto reference = [](std::uint32_t page) { return std::to_string(page) + " 0 R"; };
        std::vector<std::string> placed;
        for (const auto& placement : placements)
            if (placement.node == node && placement.first)
                placed.push_back(reference(placement.page));
        std::vector<bool> taken(placements.size(), false);
        for (const std::string& value : values) {
            placed.push_back(value);
            for (std::size_t i = 0; i < placements.size(); ++i)
                if (placements[i].node == node && !placements[i].first && !taken[i] &&
                    ReferenceNumber(value) == placements[i].neighbour) {
                    placed.push_back(reference(placements[i].page));
                    taken[i] = true;
                }
        }
        for (std::size_t i = 0; i < placements.size(); ++i)
            if (placements[i].node == node && !placements[i].first && !taken[i])
                placed.push_back(reference(placements[i].page));
        std::string out = "[";
        for (const std::string& value : placed)
            out += " " + value;
        return out + " ]";
    }

    // Whether any object of the rebuild refers to number: as the rebuild
    // told it, else read from every object once (its first 65,536 bytes, as
    // the rebuild reads them).
    bool Referenced(std::uint32_t number)
    {
        if (const NumberSet* told = m_file.ToldReferences())
            return told->Contains(number);
        if (!m_referencesRead) {
            for (std::uint32_t object : m_file.Numbers())
                ForEachReference(m_file.ObjectText(object, kReferenceRead), [this](std::uint64_t referenced) {
                    if (referenced <= kMaxObjectNumber)
                        m_referenced.Insert(static_cast<std::uint32_t>(referenced));
                });
            m_referencesRead = true;
        }
        return m_referenced.Contains(number);
    }

    // The content of a stream that reads as a page's: a stream whose
    // dictionary says nothing but its length and filters we undo, with nothing but content
    // operators, and no glyph (kBlankContent for one that holds nothing but
    // white space: a blank page's); empty for any other object. A stream damaged part-way is written again,
    // as far as it decodes. Nothing once the update passed its budget.
    std::optional<std::string> LostPageContent(std::uint32_t number, UpdateObjects& update)
    {
        // Most objects are told by their first key (a font's, a descriptor's),
        // read from their first bytes, without reading them whole; a first key
        // a flipped byte spoiled ("zFilter") is read as it was.
        MendFirstKeysOf(number);
        const auto mended = m_mendedObjects.find(number);
        const std::string start =
            mended != m_mendedObjects.end() ? mended->second.substr(0, kFirstEntryRead) : m_file.ObjectText(number, kFirstEntryRead);
        if (const auto key = FirstKeyShown(start); key && !IsContentStreamKey(*key))
            return std::string();
        const std::string head =
            mended != m_mendedObjects.end() ? mended->second.substr(0, kStreamHeadRead) : m_file.ObjectText(number, kStreamHeadRead);
        if (head.find("stream") == std::string::npos)
            return std::string();   // no stream
        std::size_t dictionaryEnd = 0;
        const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(head, &dictionaryEnd);
        if (dictionaryEnd == std::string::npos || head.find("stream", dictionaryEnd) == std::string::npos)
            return std::string();
        for (const DictionaryEntry& entry : entries)
            if (!IsContentStreamKey(entry.key))
                return std::string();
        const DictionaryEntry* filter = FindEntry(entries, "/Filter");
        const DictionaryEntry* parameters = FindEntry(entries, "/DecodeParms");
        const auto chain = ReadFilterChain(filter ? filter->value : std::string_view(),
                                           parameters ? parameters->value : std::string_view());
        if (!chain || BeginsAsNoContent(number, *chain))
            return std::string();
        const DecodedStream& stream = Decode(number, kContentRead, Holds::Content);
        const std::optional<std::string>& decoded = stream.data;
        const InflateDamage damage = stream.damage;
        if (!decoded)
            return std::string();
        // A blank page's content: nothing but white space, whole.
        if (!damage.damaged && !damage.unfinished && decoded->find_first_not_of(" \t\r\n\f") == std::string::npos)
            return std::string(kBlankContent);
        const std::string content = EndAfterLastOperator(*decoded);
        const ContentShape shape = ReadContentShape(content);
        // Most of a sound stream must read as content: a stream of anything else
        // may start with a few bytes that do.
        if (content.empty() || shape.glyphProcedure ||
            (!damage.damaged && content.size() * 10 < decoded->size() * 9))
            return std::string();
        if (damage.damaged || damage.unfinished)
            m_spoiledLostContent.Insert(number);
        if (damage.damaged) {
            if (!update.AddStream(SalvageDecisionKind::ContentRepaired, number,
                                  HeaderGeneration(m_file.ObjectText(number, kStreamHeadRead)), "", content,
                                  {SaidOfRepairedContent(number)}))
                return std::nullopt;
            m_recovered[number] = content;
        }
        return content;
    }

    // True when the first kilobyte a Flate stream inflates to (cleanly) stops
    // reading as content well before its end, with no whole operator before:
    // the stream decoded in full would keep no content either, so it is not
    // decoded (most unreferenced streams of a large file are no lost page).
    bool BeginsAsNoContent(std::uint32_t number, const std::vector<FilterStep>& chain) const
    {
        if (m_security || chain.size() != 1 || chain.front().filter != StreamFilter::Flate ||
            chain.front().predictor != 1)
            return false;
        const std::string head = m_file.ObjectText(number, kPrefixRead);
        std::size_t dictionaryEnd = 0;
        ReadDictionaryEntries(head, &dictionaryEnd);
        if (dictionaryEnd == std::string::npos)
            return false;
        const std::optional<std::string> prefix = InflatePrefix(StreamData(head, dictionaryEnd), kPrefixJudged);
        return prefix && prefix->size() == kPrefixJudged && ContentReadsTo(*prefix) + 64 < prefix->size() &&
               EndAfterLastOperator(*prefix).empty();
    }

    // A font whose embedded program fails to decode (a bad block or checksum,
    // or data that ends too soon) draws nothing in most readers. A simple font
    // becomes the standard font closest to its name, keeping its encoding,
    // widths and text mapping; a composite font's descriptor is written again
    // without the program, so readers draw it with a face of their own and its
    // text mapping still gives the words.
    template <typename ProgramFailsFn>
    void CheckFontProgram(std::uint32_t number, ProgramFailsFn programFails)
    {
        const Dictionary font(m_file.ObjectText(number, kSalvageNodeRead));
        const DictionaryEntry* subtype = font.Find("/Subtype");
        if (!subtype)
            return;
        if (subtype->value == "/Type0") {
            const DictionaryEntry* descendants = font.Find("/DescendantFonts");
            const std::vector<std::uint32_t> numbers =
                descendants ? ReferencesIn(Resolved(descendants->value)) : std::vector<std::uint32_t>();
            if (numbers.empty())
                return;
            const Dictionary descendant(m_file.ObjectText(numbers.front(), kSalvageNodeRead));
            const DictionaryEntry* descriptor = descendant.Find("/FontDescriptor");
            const auto descriptorNumber = descriptor ? ReferenceNumber(descriptor->value) : std::nullopt;
            if (!descriptorNumber)
                return;
            const std::string text = m_file.ObjectText(*descriptorNumber, kSalvageNodeRead);
            const Dictionary entries(text);
            std::string kept;
            bool failed = false;
            for (const DictionaryEntry& entry : entries.Entries()) {
                if (entry.key.rfind("/FontFile", 0) == 0 && programFails(entry.value))
                    failed = true;
                else
                    kept += " " + std::string(entry.key) + " " + std::string(entry.value);
            }
            if (failed)
                m_objects[*descriptorNumber] = {"<<" + kept + " >>", {}, SalvageDecisionKind::FontProgramDropped};
            return;
        }
        if (subtype->value != "/Type1" && subtype->value != "/TrueType" && subtype->value != "/MMType1")
            return;
        const DictionaryEntry* descriptor = font.Find("/FontDescriptor");
        if (!descriptor)
            return;
        const Dictionary descriptorEntries(Resolved(descriptor->value), true);
        bool failed = false;
        for (const DictionaryEntry& entry : descriptorEntries.Entries())
            failed = failed || (entry.key.rfind("/FontFile", 0) == 0 && programFails(entry.value));
        if (!failed)
            return;
        const DictionaryEntry* baseFont = font.Find("/BaseFont");
        std::string substitute =
            "<< /Type /Font /Subtype /Type1 /BaseFont /" + StandardFontFor(baseFont ? baseFont->value : "");
        for (const char* key : {"/Encoding", "/ToUnicode", "/FirstChar", "/LastChar", "/Widths"})
            if (const DictionaryEntry* entry = font.Find(key))
                substitute += " " + std::string(key) + " " + std::string(entry->value);
        m_objects[number] = {substitute + " >>", {}, SalvageDecisionKind::FontProgramDropped};
    }

    // True when the font program a /FontFile value names is held but does not
    // decode to its end. Programs under other filters cannot be told.
    bool ProgramFails(std::string_view value)
    {
        const auto number = ReferenceNumber(value);
        if (!number || !m_file.Holds(*number) || m_toldSound.Contains(*number) || WholePlainStream(*number))
            return false;
        const DecodedStream& program = Decode(*number, kFontRead);
        return program.data && (program.damage.damaged || program.damage.unfinished);
    }

    // Pages that lost the size or the fonts their nodes gave them are written
    // again: the most common size among the pages, and a /Font for every font
    // name their content sets, all mapped to one substitute. Pages that set the
    // same names share one resource dictionary, written once.
    bool MendPages(UpdateObjects& update)
    {
        std::optional<std::string> commonSize;   // told when a page needs it
        m_nextFresh = FirstFreshNumber();
        std::vector<std::uint32_t> contents;
        for (const Page& page : m_pages)
            contents.insert(contents.end(), page.contents.begin(), page.contents.end());
        TellSoundAhead(contents, kContentRead);
        for (const Page& page : m_pages) {
            if (StopRequested(m_stop))
                return false;
            if (!RecoverCutContents(page, update) || !RepairDamagedContents(page, update))
                return false;
            MatchLostResources(page);
            const auto fonts = FontResources(page, update);
            if (!fonts)
                return false;
            const bool lostSize = page.inherited.mediaBox.empty();
            // A page the rebuild placed under the node listing it, having lost
            // its /Parent: readers that inherit along /Parent (MuPDF) would
            // miss the size and resources that node gives it.
            const bool lostParent = !page.namesParent && page.lister != 0;
            if (*fonts == 0 && !lostSize && !lostParent)
                continue;
            std::string added;
            std::vector<Diagnostic> said;
            if (lostParent) {
                added += " /Parent " + std::to_string(page.lister) + " 0 R";
                said.push_back({DiagnosticCode::ParentNamed, 0, page.number,
                                "page without /Parent: written again naming the node that lists it"});
            }
            if (lostSize && !commonSize) {
                std::vector<std::vector<std::uint32_t>> contents;
                for (const Page& each : m_pages)
                    contents.push_back(each.contents);
                commonSize = SizeForLostSizes(contents);
            }
            if (lostSize)
                added += " /MediaBox " + *commonSize;
            if (*fonts != 0)
                added += " /Resources " + std::to_string(*fonts) + " 0 R";
            if (!WritePageAgain(page, added, std::move(said), update))
                return false;
        }
        return MapLostFontsText(update);
    }

    // The number of the resource dictionary a page that names no font needs:
    // its own resources with a /Font for every font name its content sets. 0
    // when it needs none; nothing once the update passed its budget. Pages with the same
    // resources and content streams share one, made and written once.
    std::optional<std::uint32_t> FontResources(const Page& page, UpdateObjects& update)
    {
        // Most pages' resources name their fonts: known from the page before them.
        const bool keep = page.inherited.resources.size() <= kResourcesKept;
        if (keep && m_resourcesNamingFonts.count(page.inherited.resources))
            return 0;
        std::string key = page.inherited.resources;
        for (std::uint32_t stream : page.contents)
            key += " " + std::to_string(stream);
        const auto known = m_fontResources.find(key);
        if (known != m_fontResources.end())
            return known->second;
        std::uint32_t number = 0;
        const Dictionary resources(Resolved(page.inherited.resources), true);
        std::set<std::string> fontNames;
        if (resources.Find("/Font")) {
            if (keep)
                m_resourcesNamingFonts.insert(page.inherited.resources);
        } else {
            CollectFontNames(page, fontNames);
        }
        if (!fontNames.empty()) {
            std::string fonts;
            for (const std::string& name : fontNames)
                fonts += name + " " + std::to_string(SubstituteFontNumber()) + " 0 R ";
            std::string others;
            for (const DictionaryEntry& entry : resources.Entries())
                others += std::string(entry.entry) + " ";
            number = m_nextFresh++;
            if (!update.Add(SalvageDecisionKind::ResourcesMade, number, 0, "<< " + others + "/Font << " + fonts + ">> >>"))
                return std::nullopt;
        }
        m_fontResources.emplace(std::move(key), number);
        return number;
    }

    // A number no object of the rebuild, no substitute and no content stream a
    // page names has: where the update's own objects begin.
    std::uint32_t FirstFreshNumber() const
    {
        std::uint32_t fresh = m_file.Size();
        if (!m_objects.empty())
            fresh = std::max(fresh, m_objects.rbegin()->first + 1);
        for (const Page& page : m_pages)
            for (std::uint32_t stream : page.contents)
                fresh = std::max(fresh, stream + 1);
        return fresh;
    }

    // Every page's content streams, decoded where their filters are ones the
    // chain undoes (a stream cut short gives what decoded), for "Tf" names.
    // Each stream is decoded once however many pages share it.
    void CollectFontNames(const Page& page, std::set<std::string>& names)
    {
        for (std::uint32_t stream : page.contents) {
            auto [found, isNew] = m_fontNamesOf.try_emplace(stream);
            if (isNew)
                mendarix::CollectFontNames(DecodedContent(stream), found->second);
            names.insert(found->second.begin(), found->second.end());
        }
    }

    // A lost colour space becomes the device space with as many components as
    // the page's content gives its colours ("/CS0 cs 0.1 0.2 0.3 sc": three).
    void MatchLostResources(const Page& page)
    {
        std::map<std::string, std::size_t> components;
        std::map<std::string, ShownCodes> shown;
        bool colourSpaceLost = false;
        for (const PageLostResource& lost : m_lostResources)
            if (lost.page == page.number) {
                colourSpaceLost = colourSpaceLost || !lost.resource.font;
                if (lost.resource.font)
                    shown.try_emplace(lost.resource.name);
            }
        if (!colourSpaceLost && shown.empty())
            return;
        for (std::uint32_t stream : page.contents) {
            const std::string content = DecodedContent(stream);
            CountColourComponents(content, components);
            CountShownCodes(content, shown);
        }
        for (const PageLostResource& lost : m_lostResources) {
            if (lost.page != page.number)
                continue;
            if (lost.resource.font) {
                ShownCodes& all = m_codesOfLostFonts[lost.resource.number];
                const ShownCodes& here = shown[lost.resource.name];
                all.twoByteHex = all.twoByteHex && here.twoByteHex;
                for (const auto& [code, times] : here.counts)
                    all.counts[code] += times;
                continue;
            }
            const auto count = components.find(lost.resource.name);
            const std::size_t n = count == components.end() ? 3 : count->second;
            m_objects[lost.resource.number] = {n == 1 ? "/DeviceGray" : n == 4 ? "/DeviceCMYK" : "/DeviceRGB", {}};
        }
    }

    // The lost fonts whose text reads as two-byte glyph numbers shifted from
    // letters: a composite substitute, and the text mapping the shift gives.
    bool MapLostFontsText(UpdateObjects& update)
    {
        for (const auto& [number, shown] : m_codesOfLostFonts) {
            if (!shown.twoByteHex)
                continue;
            const std::optional<std::string> toUnicode = ShiftedTextToUnicode(shown.counts);
            if (!toUnicode)
                continue;
            const std::uint32_t mapping = m_nextFresh++;
            if (!update.AddStream(SalvageDecisionKind::TextMappingMade, mapping, 0, "", *toUnicode))
                return false;
            m_objects[number] = MappedFontSubstitute(StandardFontFor(LostFontName(number)), mapping);
        }
        return true;
    }

    // The page's content streams the rebuild lacks because the end of the
    // source cut them off: what still decodes, as plain streams.
    bool RecoverCutContents(const Page& page, UpdateObjects& update)
    {
        if (m_sourcePath.empty())
            return true;
        for (std::uint32_t stream : page.contents) {
            if (m_file.Holds(stream) || m_objects.count(stream) || !m_triedCutOff.insert(stream).second)
                continue;
            if (!m_cutOff)
                m_cutOff.emplace(m_sourcePath);   // the source's end is read once, when first needed
            if (const auto recovered = m_cutOff->Content(stream)) {
                if (!update.AddStream(SalvageDecisionKind::ContentRecovered, stream, recovered->generation, "",
                                      recovered->content,
                                      {{DiagnosticCode::ContentRecovered, 0, stream,
                                        "content stream the end of the file cut off: taken from the damaged file "
                                        "up to its last complete operator"}}))
                    return false;
                m_recovered[stream] = recovered->content;
            }
        }
        return true;
    }

    // The page's content streams the rebuild holds whose data stops decoding
    // part-way (a bad block or checksum, junk in ASCII data): what decodes,
    // ended after its last complete operator, written as plain streams in
    // their place.
    bool RepairDamagedContents(const Page& page, UpdateObjects& update)
    {
        for (std::uint32_t stream : page.contents)
            if (m_file.Holds(stream) && !m_recovered.count(stream) && m_checkedContents.Insert(stream) &&
                !RepairIfDamaged(stream, update))
                return false;
        return true;
    }

    // The form XObjects the pages' resources name, repaired as content streams
    // are; their dictionaries keep every entry but the filter and length.
    bool RepairDamagedForms(UpdateObjects& update)
    {
        for (std::uint32_t number : m_xObjects) {
            if (StopRequested(m_stop))
                return false;
            const Dictionary head(m_file.ObjectText(number, kStreamHeadRead));
            const DictionaryEntry* subtype = head.Find("/Subtype");
            if (subtype && subtype->value == "/Form" && !RepairIfDamaged(number, update))
                return false;
            if (subtype && subtype->value == "/Image")
                RestoreIfDamaged(number);
        }
        return true;
    }

    // Writes the stream `number` again, plain, as far as it decodes, when its
    // data stops decoding part-way; false once the update passed its budget.
    bool RepairIfDamaged(std::uint32_t number, UpdateObjects& update)
    {
        if (m_toldSound.Contains(number) || WholePlainStream(number))
            return true;
        const DecodedStream& stream = Decode(number, kContentRead, Holds::Content);
        if (!stream.data || !stream.damage.damaged)
            return true;
        const std::string content = EndAfterLastOperator(*stream.data);
        const std::string object = m_file.ObjectText(number, kContentRead);
        // Nothing whole before the damage: an empty stream would only hide
        // what a tolerant reader still makes of the damaged one.
        if (content.find_first_not_of(" \t\r\n\f") == std::string::npos)
            return true;
        std::string entries;
        for (const DictionaryEntry& entry : ReadDictionaryEntries(object))
            if (entry.key != "/Length" && entry.key != "/Filter" && entry.key != "/DecodeParms")
                entries += std::string(entry.entry) + " ";
        if (!update.AddStream(SalvageDecisionKind::ContentRepaired, number, HeaderGeneration(object), entries, content,
                              {SaidOfRepairedContent(number)}))
            return false;
        m_recovered[number] = content;
        return true;
    }

    // A stream without filters whose /Length ends right at its "endstream",
    // which ends the object: nothing in it can fail to decode, nor its length
    // be mended, so it is not read for that (only its head and the bytes at
    // its end are). It is decoded when something needs its data.
    bool WholePlainStream(std::uint32_t number) const
    {
        if (const auto told = m_file.ToldWholePlainStream(number))
            return *told;
        const std::string head = m_file.ObjectText(number, kPlainStreamHeadRead);
        return IsWholePlainStream(head, [&](std::size_t from, std::size_t count) {
                   return KnownBytes{m_file.ObjectBytes(number, from, count)};
               }).value_or(false);
    }

    // Which of the streams decode whole, limit bytes at most, told side by
    // side on the plan's threads before they are looked at one by one:
    // inflating them is most of a salvage's work, and a sound stream's data is
    // not needed for it. Their texts are read here, in batches of about
    // kAheadBatch bytes, and each decoded at most as far as the budget left
    // before its batch allows. A stream found sound is charged to the budget
    // as Decode would charge it, in the order given; one that is not, or that
    // the budget would have cut, is left to Decode.
    void TellSoundAhead(const std::vector<std::uint32_t>& numbers, std::size_t limit)
    {
        if (m_threads <= 1)
            return;
        std::vector<std::uint32_t> streams;
        NumberSet listed;
        for (std::uint32_t number : numbers)
            if (m_file.Holds(number) && !m_decoded.count(number) && !m_toldSound.Contains(number) &&
                listed.Insert(number))
                streams.push_back(number);
        for (std::size_t next = 0; next < streams.size() && m_decodeLeft > 0 && !StopRequested(m_stop);) {
            std::vector<std::pair<std::uint32_t, std::string>> batch;
            for (std::size_t bytes = 0; next < streams.size() && bytes < kAheadBatch; ++next) {
                const std::uint32_t stream = streams[next];
                if (WholePlainStream(stream))
                    continue;
                std::string text = StreamMended(stream, m_file.ObjectText(stream, limit), limit);
                bytes += text.size();
                batch.emplace_back(stream, std::move(text));
            }
            // A batch decodes no more than the budget left, give or take the
            // streams in hand when it runs out: those after are left to Decode,
            // which then finds the budget spent, as it would have one by one.
            const std::size_t allowed = std::min(limit, m_decodeLeft);
            std::atomic<std::size_t> decoded{0};
            std::vector<std::optional<std::size_t>> soundSize(batch.size());
            ForEachSideBySide(batch.size(), m_threads, [&](std::size_t i) {
                if (decoded >= m_decodeLeft)
                    return;
                InflateDamage damage;
                const auto data = DecodeStreamObject(PlainStreamObject(batch[i].first, std::move(batch[i].second)),
                                                     allowed, &damage);
                decoded += data ? data->size() : allowed;
                if (data && !damage.damaged && !damage.unfinished && data->size() < allowed)
                    soundSize[i] = data->size();
            });
            for (std::size_t i = 0; i < batch.size() && soundSize[i] && *soundSize[i] < m_decodeLeft; ++i) {
                m_decodeLeft -= *soundSize[i];
                m_toldSound.Insert(batch[i].first);
            }
        }
    }

    // The fonts the pages name, each checked for a program that fails once
    // the programs are told sound or not ahead, side by side.
    void CheckFontPrograms()
    {
        std::vector<std::uint32_t> programs;
        for (std::uint32_t font : m_fontsToCheck)
            CheckFontProgram(font, [&](std::string_view value) {
                if (const auto number = ReferenceNumber(value))
                    programs.push_back(*number);
                return false;
            });
        TellSoundAhead(programs, kFontRead);
        for (std::uint32_t font : m_fontsToCheck)
            CheckFontProgram(font, [this](std::string_view value) { return ProgramFails(value); });
    }

    // The stream `number` decoded, at most limit bytes of it: each stream once,
    // and all of them within one budget, past which nothing more is decoded.
    // A stream that would pass its limit is charged the limit.
    const DecodedStream& Decode(std::uint32_t number, std::size_t limit, Holds holds = Holds::Other)
    {
        if (const auto kept = m_decoded.find(number); kept != m_decoded.end())
            return kept->second;
        DecodedStream decoded;
        // A stream the look ahead found sound was charged then, once.
        const bool charged = m_toldSound.Contains(number);
        if (m_decodeLeft == 0 && !charged) {
            m_decodeBudgetSpent = true;
        } else {
            const std::size_t allowed = charged ? limit : std::min(limit, m_decodeLeft);
            std::string text = StreamMended(number, m_file.ObjectText(number, limit), limit);
            const std::string object = PlainStreamObject(number, text);
            decoded.data = DecodeStreamObject(object, allowed, &decoded.damage);
            if (decoded.damage.damaged || (m_security && !decoded.data))
                if (std::optional<std::string> restored = Restore(number, object, allowed, holds, &text))
                    decoded = {std::move(restored), InflateDamage()};
            if (!charged)
                m_decodeLeft -= decoded.data ? decoded.data->size() : allowed;
        }
        const std::size_t size = decoded.data ? decoded.data->size() : 0;
        if (m_decodedKept + size > kDecodedKept) {
            m_lastDecoded = std::move(decoded);
            return m_lastDecoded;
        }
        m_decodedKept += size;
        return m_decoded.emplace(number, std::move(decoded)).first->second;
    }

    // A stream object whose filters begin with Flate: its entries, its chain
    // and its data (a view into the object's text).
    struct FlateStream {
        std::vector<DictionaryEntry> entries;
        std::optional<std::vector<FilterStep>> chain;
        std::string_view data;
    };
    static std::optional<FlateStream> FlateFirst(const std::string& object)
    {
        std::size_t dictionaryEnd = 0;
        FlateStream stream{ReadDictionaryEntries(object, &dictionaryEnd), std::nullopt, {}};
        if (dictionaryEnd == std::string::npos)
            return std::nullopt;
        const DictionaryEntry* filter = FindEntry(stream.entries, "/Filter");
        const DictionaryEntry* parameters = FindEntry(stream.entries, "/DecodeParms");
        stream.chain = ReadFilterChain(filter ? filter->value : std::string_view(),
                                       parameters ? parameters->value : std::string_view());
        if (!stream.chain || stream.chain->empty() || stream.chain->front().filter != StreamFilter::Flate)
            return std::nullopt;
        stream.data = StreamData(object, dictionaryEnd);
        return stream;
    }

    // A stream whose Flate data a damaged byte spoiled, put back byte for
    // byte (its own checksum holding), kept to be written in the update with
    // its dictionary as it is; what it decodes to, or nothing. An encrypted
    // rebuild's object comes decrypted, and the update seals it again.
    std::optional<std::string> Restore(std::uint32_t number, const std::string& object, std::size_t limit,
                                       Holds holds = Holds::Other, const std::string* sealed = nullptr)
    {
        const std::optional<FlateStream> stream = FlateFirst(object);
        if (m_restoreLeft == 0 || !stream)
            return std::nullopt;
        const std::vector<DictionaryEntry>& entries = stream->entries;
        const std::optional<std::vector<FilterStep>>& chain = stream->chain;
        const std::string_view data = stream->data;
        RestoreBudget budget;
        budget.symbols = std::min(kRestoreSymbolsPerStream, m_restoreLeft);
        budget.outputLimit = limit;
        std::uint64_t spent = 0;
        budget.spent = &spent;
        // Content judges a search by what it writes, when the chain is Flate alone.
        const bool judged = holds == Holds::Content && chain->size() == 1 && chain->front().predictor == 1;
        std::optional<RestoredZlib> restored =
            RestoreZlib(data, budget, judged ? ContentReadsTo : std::function<std::size_t(std::string_view)>());
        m_restoreLeft -= std::min(m_restoreLeft, spent);
        std::string changed = restored ? ChangedBytes(*restored, data) : std::string();
        const char* where = "data";
        // Sealed with AES, one flipped byte garbles a block of the data: the
        // search runs in the ciphertext, and what it puts back is decrypted.
        const std::optional<FlateStream> cipher = sealed && !restored && m_security && m_security->UsesAes() &&
                                                          m_restoreLeft > 0
                                                      ? FlateFirst(*sealed)
                                                      : std::nullopt;
        if (cipher) {
            const std::uint32_t generation = HeaderGeneration(object);
            budget.symbols = std::min(kRestoreSymbolsPerStream, m_restoreLeft);
            spent = 0;
            std::optional<RestoredZlib> found = RestoreCbcZlib(
                cipher->data,
                [&](std::string_view block) { return m_security->DecryptBlock(number, generation, block); }, budget);
            m_restoreLeft -= std::min(m_restoreLeft, spent);
            if (found) {
                changed = ChangedBytes(*found, cipher->data);
                where = "encrypted data";
                restored = RestoredZlib{m_security->Decrypt(number, generation, found->data), {}, {}};
                if (restored->data.empty())
                    return std::nullopt;
            }
        }
        if (!restored)
            return std::nullopt;
        InflateDamage damage;
        std::optional<std::string> decoded = DecodeChain(restored->data, *chain, limit, &damage);
        if (!decoded || damage.damaged)
            return std::nullopt;
        std::string kept;
        for (const DictionaryEntry& entry : entries)
            if (entry.key != "/Length")
                kept += std::string(entry.entry) + " ";
        m_restored.push_back({number, HeaderGeneration(object), std::move(kept), std::move(restored->data),
                              "damaged Flate data put back byte for byte, its checksum holding: " + changed +
                                  " of the stream's " + where});
        return decoded;
    }

    // "byte 33 (0xE2, was 0xB7)": the bytes a restore put back, against the data they were in.
    static std::string ChangedBytes(const RestoredZlib& restored, std::string_view was)
    {
        std::string changed = restored.changed.size() == 1 ? "byte " : "bytes ";
        for (std::size_t i = 0; i < restored.changed.size(); ++i) {
            const std::size_t at = restored.changed[i];
            char said[48];
            std::snprintf(said, sizeof said, "%s%zu (0x%02X, was 0x%02X)", i == 0 ? "" : ", ", at,
                          static_cast<unsigned char>(restored.data[at]), static_cast<unsigned char>(was[at]));
            changed += said;
        }
        return changed;
    }

    // The restored streams, each with its dictionary as it was and its data as it was before the damage.
    bool WriteRestored(UpdateObjects& update)
    {
        for (const RestoredStream& stream : m_restored)
            if (!update.AddStream(SalvageDecisionKind::StreamRestored, stream.number, stream.generation, stream.entries,
                                  stream.data, {{DiagnosticCode::StreamRestored, 0, stream.number, stream.said}}))
                return false;
        return true;
    }

    // An image's Flate data, checked and restored as other streams are; the
    // image is inflated through a buffer, never kept.
    void RestoreIfDamaged(std::uint32_t number)
    {
        if (m_restoreLeft == 0 || m_decodeLeft == 0)
            return;
        const std::string object = PlainStreamObject(number, m_file.ObjectText(number, kImageRead));
        const std::optional<FlateStream> stream = FlateFirst(object);
        if (!stream)
            return;
        std::size_t inflated = 0;
        const std::optional<InflateDamage> damage =
            InflateDamageOf(stream->data, std::min(kImageRead * 64, m_decodeLeft), &inflated);
        m_decodeLeft -= std::min(m_decodeLeft, inflated);
        if (damage && damage->damaged)
            Restore(number, object, kImageRead * 64);
    }

    // The stream object's text with its data decrypted, when the rebuild is encrypted.
    std::string PlainStreamObject(std::uint32_t number, std::string text) const
    {
        std::size_t dictionaryEnd = 0;
        if (!m_security || (ReadDictionaryEntries(text, &dictionaryEnd), dictionaryEnd == std::string::npos))
            return text;
        const std::string_view data = StreamData(text, dictionaryEnd);
        const std::size_t at = static_cast<std::size_t>(data.data() - text.data());
        return text.substr(0, at) + m_security->Decrypt(number, HeaderGeneration(text), data) + "\nendstream";
    }

    std::string DecodedContent(std::uint32_t number)
    {
        if (const auto recovered = m_recovered.find(number); recovered != m_recovered.end())
            return recovered->second;
        return Decode(number, kContentRead, Holds::Content).data.value_or(std::string());
    }

    std::uint32_t SubstituteFontNumber()
    {
        if (m_substituteFont == 0) {
            m_substituteFont = m_nextFresh++;
            m_objects.emplace(m_substituteFont, Substitute("/Font"));
        }
        return m_substituteFont;
    }

    // The page's own dictionary with `added` entries: a /Resources of its own
    // takes the place of the one it had.
    bool WritePageAgain(const Page& page, const std::string& added, std::vector<Diagnostic> said, UpdateObjects& update)
    {
        const std::string text = TreeText(page.number);
        const std::optional<std::size_t> value = ObjectBodyStart(text);
        std::size_t dictionaryEnd = 0;
        const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(text, &dictionaryEnd);
        if (!value || dictionaryEnd == std::string::npos || dictionaryEnd < *value + 2)
            return true;
        std::string dictionary = text.substr(*value, dictionaryEnd - 2 - *value);
        if (added.find("/Resources") != std::string::npos)
            for (const DictionaryEntry& entry : entries)
                if (entry.key == "/Resources") {
                    const std::size_t from = static_cast<std::size_t>(entry.entry.data() - text.data()) - *value;
                    dictionary.replace(from, entry.entry.size(), std::string(entry.entry.size(), ' '));
                }
        return update.Add(SalvageDecisionKind::PageWrittenAgain, page.number, HeaderGeneration(text),
                          dictionary + added + " >>", std::move(said));
    }

    const RebuildObjects& m_file;
    std::string m_sourcePath;
    const StandardSecurity* m_security;
    std::map<std::uint32_t, std::string> m_mendedObjects;   // texts as mended
    std::vector<std::pair<std::uint32_t, NearMiss>> m_nearMisses;
    std::optional<CutOffObject> m_cutOff;
    const StopToken* m_stop;
    NumberSet m_visited;
    NumberSet m_referenced;   // when the rebuild told none
    bool m_referencesRead = false;
    TreeObjectScreen m_treeScreen;                           // the near misses of pages and nodes
    std::unordered_map<std::uint32_t, std::uint32_t> m_nodeLister;   // node -> the node that lists it
    std::map<std::uint32_t, NewObject> m_objects;            // substitutes for missing objects
    std::map<std::uint32_t, std::string> m_recovered;        // content streams taken from the source
    std::unordered_set<std::uint32_t> m_triedCutOff;         // streams looked for in the source's end
    NumberSet m_checkedContents;                             // streams of the rebuild decoded to look for damage
    NumberSet m_checkedFonts;                                // fonts of the rebuild whose programs were tried
    std::set<std::uint32_t> m_xObjects;                      // held objects the pages name as XObjects
    std::size_t m_madePages = 0;                             // pages made of content streams no page named
    std::unordered_map<std::uint32_t, std::set<std::string>> m_fontNamesOf;   // per content stream
    std::unordered_map<std::string, std::uint32_t> m_fontResources;   // resources and contents -> dictionary
    std::unordered_set<std::string> m_resourcesNamingFonts;           // resources that hold a /Font
    std::uint32_t m_nextFresh = 0;
    std::map<std::string, std::size_t> m_mediaBoxes;        // how many pages have each size
    std::map<std::string, std::size_t>::iterator m_lastMediaBox = m_mediaBoxes.end();
    std::vector<Page> m_pages;
    // A colour space or a font a page's resources name that the rebuild lacks.
    struct LostResource {
        std::string name;
        std::uint32_t number;
        bool font;
    };
    struct PageLostResource {
        std::uint32_t page;
        LostResource resource;
    };
    std::vector<PageLostResource> m_lostResources;
    // Resource dictionaries checked, as their pages give them, with the colour spaces and fonts each lost.
    std::unordered_map<std::string, std::vector<LostResource>> m_checkedResources;
    std::map<std::uint32_t, ShownCodes> m_codesOfLostFonts;   // what the pages show with each lost font
    std::uint32_t m_substituteFont = 0;
    NumberSet m_spoiledLostContent;   // lost pages' content streams that stop decoding part-way
    // A stream put back as it was before the damage, to write in the update.
    struct RestoredStream {
        std::uint32_t number;
        std::uint32_t generation;
        std::string entries;   // its dictionary's, but /Length
        std::string data;
        std::string said;
    };
    std::vector<RestoredStream> m_restored;
    std::uint64_t m_restoreLeft = kRestoreSymbolsPerFile;   // what the searches for damaged bytes may still decode
    const int m_threads;                                            // the plan's look ahead runs on
    NumberSet m_toldSound;                                          // streams the look ahead told decode whole
    std::vector<std::uint32_t> m_fontsToCheck;                      // the fonts the pages name, held
    std::unordered_map<std::uint32_t, DecodedStream> m_decoded;   // per stream, while kDecodedKept allows
    DecodedStream m_lastDecoded;                                    // one past that
    std::size_t m_decodedKept = 0;
    std::size_t m_decodeLeft;
    bool m_decodeBudgetSpent = false;
};

}  // namespace

SalvageDecisions PlanSalvage(const RebuildObjects& rebuild, std::uint64_t rebuildLength, const std::string& sourcePath,
                             const StandardSecurity* security, const StopToken* stop, int threads)
{
    // Pages written again as they are mended, then the substitutes.
    UpdateObjects update(rebuildLength, security);
    SalvagePlan plan(rebuild, rebuildLength, sourcePath, security, stop, threads);
    bool going = plan.Walk(update);
    for (auto substitute = plan.Substitutes().begin(); going && substitute != plan.Substitutes().end(); ++substitute)
        going = update.Add(substitute->first, substitute->second);
    // What one flipped byte made of an object is said of whichever decision wrote it.
    for (const auto& [number, miss] : plan.NearMisses())
        update.Say(number, {miss.code, 0, number, miss.message});
    SalvageDecisions decided;
    decided.overBudget = update.OverBudget();
    decided.decodeBudgetSpent = plan.DecodeBudgetSpent();
    decided.complete = going && !StopRequested(stop);
    decided.madePages = plan.MadePages();
    decided.decisions = update.Take();
    return decided;
}

std::vector<Diagnostic> SalvageDecisions::Said() const
{
    std::vector<Diagnostic> said;
    for (const SalvageDecision& decision : decisions)
        said.insert(said.end(), decision.said.begin(), decision.said.end());
    return said;
}

}  // namespace mendarix
