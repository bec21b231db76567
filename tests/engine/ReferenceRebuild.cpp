/*
 * Rebuilds a PDF held in a string and returns the new file's bytes, or an empty string when no
 * page is found. One pass over the source notes where a few keywords stand; objects are then cut
 * out between an " obj" mark and an endobj and copied, while pages, /Pages nodes and the catalog
 * leave rows in tables. From those rows a new page tree and catalog are written, then the
 * cross-reference table and the trailer. The steps share the output string and the table of
 * offsets into it, so they must run in that order and may only append.
 */
#include "ReferenceRebuild.h"

#include "engine/DictionaryEntries.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mendarix::test {
namespace {

using u32 = std::uint32_t;
// The largest object number taken from the source. An object above it is skipped, a /Parent above
// it counts as 0, and kids and references above it are ignored, so the new numbers, at most three
// higher, stay far from the 32-bit limit.
constexpr u32 kMaxNumber = 8388607;

// A page or a /Pages node found in the source; start and end are source positions, and parent 0
// means that no usable /Parent was read.
struct Row {
    u32 number, start, end, parent;
};
// Where an object stands in the output, not in the source. Record keeps one row per number, and
// WriteXref turns the rows into table entries.
struct Offset {
    u32 number;
    std::uint64_t offset;
    u32 generation;
};
// A /Pages object to be written. Its kids start as what the source suggests and are replaced by
// the pruned list before count is worked out.
struct Write {
    u32 number;
    u32 original;   // before parentless nodes were renumbered
    std::vector<u32> kids;
    bool isRoot;
    u32 count;
    u32 parent;
    bool listed = false;   // kids from an old array, not from /Parent values
};

bool Has(const std::vector<u32>& list, u32 value)
{
    for (u32 v : list)
        if (v == value)
            return true;
    return false;
}

// True when text begins with two runs of digits and "obj", each a token of
// its own, with PDF white space and comments between them.
bool ReadsAsHeader(const std::string& text)
{
    auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; };
    // strchr also finds the terminating zero of its list, so '\0' has to be excluded here; it
    // counts as white space instead.
    auto delimiter = [](char c) { return std::strchr("()<>[]{}/%", c) != nullptr && c != '\0'; };
    std::size_t at = 0;
    auto skip = [&] {
        while (at < text.size() && (space(text[at]) || text[at] == '%')) {
            if (text[at] == '%')
                while (at < text.size() && text[at] != '\n' && text[at] != '\r')
                    ++at;
            else
                ++at;
        }
    };
    auto token = [&] {
        skip();
        const std::size_t begin = at;
        // Stops at a delimiter without stepping over it, so "obj<<" still gives the token "obj".
        // If a delimiter stands where a token should begin, the token is empty and the header is
        // refused.
        while (at < text.size() && !space(text[at]) && !delimiter(text[at]))
            ++at;
        return text.substr(begin, at - begin);
    };
    auto digits = [](const std::string& t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    };
    // The three initialisers run from left to right, so each call takes up where the one before it
    // stopped.
    const std::string number = token(), generation = token(), keyword = token();
    return digits(number) && digits(generation) && keyword == "obj";
}

// Like C's atoi on the text, clamped to 32 bits, taken as unsigned.
u32 Atoi(const std::string& text)
{
    // Reading stops at the first character that is no digit: "12ab" gives 12, and text without
    // leading digits gives 0. A negative number comes out huge, "-5" as 4294967291, so callers
    // that compare with kMaxNumber drop it.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++] - '0');
        // Clamping after each digit keeps a long run of digits from overflowing the 64-bit value.
        // The limit is one above the largest positive result, so that -2147483648 can still be
        // formed; the positive case is cut down below.
        if (value > 2147483648LL)
            value = 2147483648LL;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        value = 2147483647LL;
    return static_cast<u32>(static_cast<std::int32_t>(value));
}

// Holds the state of a single rebuild. The tables and the output only grow from call to call and
// nothing resets them, so each source needs an instance of its own. A keyword position of 0 stands
// for "not found".
class Reference {
public:
    // Keeps a reference to the source, not a copy, so the string must outlive this object.
    // Positions are 32-bit, which presumes a source under 4 GiB.
    explicit Reference(const std::string& source) : src(source), len(static_cast<u32>(source.size())) {}

    std::string Run()
    {
        // The header used when the first eight bytes are not one of the versions listed below;
        // "%PDF-1.0", for one, becomes 1.4.
        out = "%PDF-1.4\n";
        const std::string head = Text(Read(0, 8));
        for (const char* v : {"%PDF-1.1", "%PDF-1.2", "%PDF-1.3", "%PDF-1.4", "%PDF-1.5", "%PDF-1.6", "%PDF-1.7",
                              "%PDF-1.8", "%PDF-1.9"})
            if (head == v)
                out = head + "\n";
        Scan();
        CopyObjects();
        // Without a page there is no tree to build, and the empty string tells the caller so, even
        // though objects may already have been copied to the output.
        if (pages.empty())
            return "";
        BuildPageTree();
        WriteXref();
        WriteTrailer();
        return out;
    }

private:
    std::string Read(std::uint64_t at, std::uint64_t count) const
    {
        // substr throws when its start lies past the end, hence the test; a count that runs past
        // the end is merely shortened.
        if (at >= src.size())
            return "";
        return src.substr(at, count);
    }
    // Cuts the bytes at the first NUL, as a C string would end, so the searches made on the result
    // do not look beyond it.
    static std::string Text(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

    void Scan()
    {
        // Positions are added in rising order, which FirstAbove relies on. "/Pages" must be tested
        // before "/Page", which is its prefix, or each node would be noted as a page. The first
        // /Catalog counts, but the last /Encrypt and the last /ID do.
        for (u32 p = 0; p < len; ++p) {
            auto at = [&](const char* t) { return src.compare(p, std::strlen(t), t) == 0; };
            // The position kept is the one just after the keyword, so it can serve directly as the
            // end of an object.
            if (at("endobj"))
                endEnds.push_back(p + 6);
            else if (at(" obj"))
                objMarks.push_back(p);
            else if (at("/Pages"))
                pagesMarks.push_back(p);
            else if (at("/Page"))
                pageMarks.push_back(p);
            else if (at("/Catalog")) {
                if (catalogMark == 0)
                    catalogMark = p;
            } else if (at("/Encrypt"))
                encryptMark = p;
            else if (at("/ID[") || at("/ID "))
                idMark = p;
        }
    }

    static u32 FirstAbove(const std::vector<u32>& list, u32 e)
    {
        // Since the list rises, the first value above e is also the nearest. 0 means there is
        // none, which callers must test before they use it as a position.
        for (u32 v : list)
            if (v > e)
                return v;
        return 0;
    }

    // Where the header of the object whose " obj" is at e starts, and its
    // generation; false when no header can be read there.
    bool HeaderBefore(u32 e, u32& objStart, u32& generation) const
    {
        // Looks back at most 30 bytes from the mark. k is the mark's index in the buffer, so when
        // e is 100 the buffer starts at 70 and k is 30.
        const u32 base = e > 30 ? e - 30 : 0, k = e - base;
        const std::string buffer = Read(base, 65536);
        if (buffer.size() <= k)
            return false;
        long start = -1;
        int blanks = 0;
        for (long i = static_cast<long>(k) - 1; i >= 0; --i) {
            const char c = buffer[i];
            if (c == '\0') {
                start = i + 1;
            } else if (c == '\r' || c == '\n') {
                start = i + 1;
                // A line break of CR and LF is met at its LF first when going backwards; this step
                // covers a CR or LF that has another LF right after it. Index i + 1 is at most k,
                // which the size test above keeps inside the buffer.
                if (buffer[i + 1] == '\n')
                    ++start;
            } else if (c == ' ' && ++blanks == 3) {
                // One blank parts number and generation and a second stands before the number, so
                // the third ends the search. With two blanks in front, as in "  12 0 obj", it is
                // the first of them, and two further on is the '1'.
                start = i + 2;
            } else {
                continue;
            }
            break;
        }
        // start is still -1 when the search met no line break, NUL or third blank, so a header at
        // the very start of the source, with nothing before it, is not accepted.
        if (start <= 0 || start >= static_cast<long>(k))
            return false;
        std::string header = buffer.substr(start, k - start);
        std::size_t digits = header.size();
        while (digits > 0 && header[digits - 1] >= '0' && header[digits - 1] <= '9')
            --digits;
        // The generation is the run of digits right before the mark, or 0 if there is none.
        // Limiting it to 65535 keeps it to the five digits a table entry has room for.
        generation = Atoi(header.substr(digits));
        if (generation > 65535)
            generation = 65535;
        objStart = base + static_cast<u32>(start);
        return true;
    }

    void CopyObjects()
    {
        for (std::size_t i = 0; i < objMarks.size(); ++i) {
            const u32 e = objMarks[i];
            u32 d = FirstAbove(endEnds, e);
            // FirstAbove gives 0 when no endobj follows, and such an object is dropped.
            if (d <= e)
                continue;
            // A page whose endobj is lost ends where the next header starts.
            bool cut = false;
            // Another header before the endobj means that the endobj belongs to a later object.
            // The object is cut there only if a /Page mark lies between the two headers; otherwise
            // it runs on to that endobj and takes the later object's bytes with it.
            if (i + 1 < objMarks.size() && objMarks[i + 1] < d) {
                const u32 pageMark = FirstAbove(pageMarks, e);
                u32 nextStart = 0, nextGeneration = 0;
                if (pageMark != 0 && pageMark < objMarks[i + 1] && HeaderBefore(objMarks[i + 1], nextStart, nextGeneration) &&
                    nextStart > e) {
                    d = nextStart;
                    cut = true;
                }
            }
            // The marks are searched again now that d may have moved. A catalog usually has a
            // /Pages key, so it tends to set pagesFlag as well, which is why catalogFlag is tested
            // first further down.
            const u32 page = FirstAbove(pageMarks, e), pagesMark = FirstAbove(pagesMarks, e);
            const bool pageFlag = page != 0 && page < d;
            const bool pagesFlag = pagesMark != 0 && pagesMark < d;
            const bool catalogFlag = e < catalogMark && catalogMark < d;
            u32 objStart = 0, generation = 0;
            if (!HeaderBefore(e, objStart, generation))
                continue;
            const u32 length = d - objStart;
            if (static_cast<std::uint64_t>(objStart) + length > len)
                continue;
            const std::string first = Text(Read(objStart, length < 65536 ? length : 65536));
            const std::size_t blank = first.find(' ');
            // Only a header that reads as "N G obj" gives its number.
            const u32 n = blank == std::string::npos || !ReadsAsHeader(first) ? 0 : Atoi(first.substr(0, blank));
            if (n > kMaxNumber)
                continue;
            // Copied text keeps its references, even those to objects that are gone. Remembering
            // the largest keeps a new object from taking a number that such a reference names.
            largestReference = std::max(largestReference, LargestReferenceIn(first));
            u32 parent = 65535;
            if (pagesFlag || pageFlag)
                parent = ParentOf(first);
            if (parent > kMaxNumber)
                parent = 0;
            const std::uint64_t outPos = out.size();
            // Objects with a /Pages mark are not copied, because BuildPageTree writes nodes and
            // catalog anew. An object whose number could not be read is copied but gets no offset,
            // so the table does not list it.
            if (!pagesFlag)
                out += Read(objStart, length) + (cut ? "\nendobj\n" : "\n");
            if (catalogFlag) {
                catalogStart = objStart;
                catalogLength = length;
                catalogNumbers.push_back(n);
            } else if (pageFlag) {
                if (n != 0)
                    pages.push_back({n, objStart, d, parent});
            } else if (pagesFlag && n != 0) {
                bool replaced = false;
                // When a number occurs twice, the later object's entries replace the earlier ones,
                // in line with how Record and the node rows treat repeated numbers.
                for (auto& [number, entries] : inherited)
                    if (number == n) {
                        entries = ReadInheritedEntries(Read(objStart, std::min<u32>(length, 1 << 20)));
                        replaced = true;
                    }
                if (!replaced)
                    inherited.push_back({n, ReadInheritedEntries(Read(objStart, std::min<u32>(length, 1 << 20)))});
                // A node gets a row only if a /Parent was seen in it. A top node leaves no row,
                // just its entries in inherited and its kids in kidPairs, and FindTops depends on
                // that to know where a climb ends.
                if (!ScanPagesNode(objStart, length, n)) {
                    bool found = false;
                    for (Row& row : nodes)
                        if (row.number == n) {
                            row = {n, objStart, d, parent};
                            found = true;
                            break;
                        }
                    if (!found)
                        nodes.push_back({n, objStart, d, parent});
                }
            }
            // outPos was taken before the copy, so it points at the object's first byte. If the
            // number was seen before, its offset moves to this later copy.
            if (!pagesFlag && n != 0)
                Record(n, outPos, generation);
        }
    }

    static u32 ParentOf(const std::string& text)
    {
        // Takes what stands between the first two blanks after the key: "/Parent 3 0 R" gives 3. A
        // missing key or blank gives 0, the same as no parent.
        const std::size_t key = text.find("/Parent");
        if (key == std::string::npos)
            return 0;
        const std::size_t a = text.find(' ', key);
        if (a == std::string::npos)
            return 0;
        const std::size_t b = text.find(' ', a + 1);
        if (b == std::string::npos)
            return 0;
        return Atoi(text.substr(a + 1, b - a - 1));
    }

    bool ScanPagesNode(u32 start, u32 length, u32 number)
    {
        bool hasParent = false, kids = false;
        // The object is read in pieces of 65536 bytes with the remainder last. A length of 70000
        // gives one whole piece and then 4464 bytes from start + 65536; an exact multiple ends
        // with an empty piece, for which the limit below is negative and the loop does not run.
        const u32 whole = length / 65536, rest = length % 65536;
        for (u32 j = 0; j <= whole; ++j) {
            const bool final = j == whole;
            const u32 at = final ? start + length - rest : start + j * 65536;
            const std::string chunk = Read(at, final ? rest : 65536);
            const long limit = final ? static_cast<long>(chunk.size()) - 7 : 65529;
            for (long i = 0; i < limit; ++i)
                if (chunk.compare(i, 7, "/Parent") == 0)
                    hasParent = true;
            // The first /Kids found is the one used. Parsing starts from its place in the source
            // rather than from this piece, so an array may run on into the next piece.
            if (!kids) {
                const std::size_t hit = chunk.find("/Kids");
                if (hit != std::string::npos) {
                    kids = true;
                    ParseKids(at + static_cast<u32>(hit), length, number);
                }
            }
        }
        return !hasParent;
    }

    void ParseKids(u32 at, u32 length, u32 number)
    {
        const std::string text = Text(Read(at, length));
        const std::size_t a = text.find('['), b = text.find(']');
        if (a == std::string::npos || b == std::string::npos || b <= a)
            return;
        std::vector<std::string> tokens;
        std::string token;
        for (std::size_t i = a; i <= b; ++i) {
            // The closing bracket is read as a blank so that the last token is stored too.
            const char c = i == b ? ' ' : text[i];
            if (c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '[') {
                if (!token.empty())
                    tokens.push_back(token);
                token.clear();
            } else {
                token += c;
            }
        }
        auto digits = [](const std::string& t) { return t.find_first_not_of("0123456789") == std::string::npos; };
        // Pairs from an earlier object with this number are removed, so the later array wins. This
        // happens only once an array has been found; a node without a readable one leaves the old
        // pairs in place.
        for (std::size_t i = 0; i < kidPairs.size();)
            if (kidPairs[i].first == number)
                kidPairs.erase(kidPairs.begin() + static_cast<long>(i));
            else
                ++i;
        // "[3 0 R 4 0 R]" gives 3 and 4, because a full reference skips its generation and R.
        // Tokens that form no such triple are tried one by one, and those that yield 0 or less are
        // passed over.
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            const std::int32_t value = static_cast<std::int32_t>(Atoi(tokens[t]));
            if (value > 0 && static_cast<u32>(value) <= kMaxNumber)
                kidPairs.push_back({number, static_cast<u32>(value)});
            if (t + 2 < tokens.size() && digits(tokens[t]) && digits(tokens[t + 1]) && tokens[t + 2] == "R")
                t += 2;
        }
    }

    // "N G R" in an object's text before "stream", strings left out.
    static u32 LargestReferenceIn(const std::string& text)
    {
        std::vector<std::string> tokens;
        std::string token;
        int depth = 0;
        for (char c : text) {
            if (depth > 0 || c == '(') {
                depth += c == '(' ? 1 : c == ')' ? -1 : 0;   // the random files escape no parenthesis
                continue;
            }
            if (std::string(" \r\n\t\f[]<>/").find(c) != std::string::npos || c == '\0') {
                if (!token.empty())
                    tokens.push_back(token);
                // The slash stays with the name, so a name /R is not taken for the R that ends a
                // reference.
                token = c == '/' ? "/" : "";
                continue;
            }
            token += c;
        }
        tokens.push_back(token);
        auto digits = [](const std::string& t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos; };
        u32 largest = 0;
        for (std::size_t t = 0; t < tokens.size() && tokens[t] != "stream"; ++t)
            if (t >= 2 && tokens[t] == "R" && digits(tokens[t - 2]) && digits(tokens[t - 1]) && Atoi(tokens[t - 2]) <= kMaxNumber)
                largest = std::max(largest, Atoi(tokens[t - 2]));
        return largest;
    }

    void Record(u32 number, std::uint64_t offset, u32 generation)
    {
        // Keeps numbers unique in the table, which WriteXref needs in order to write one entry per
        // number.
        for (Offset& entry : offsets)
            if (entry.number == number) {
                entry.offset = offset;
                entry.generation = generation;
                return;
            }
        offsets.push_back({number, offset, generation});
    }

    template <typename T>
    static void BubbleSort(std::vector<T>& table)
    {
        // Only a strictly smaller number is swapped forward, so rows with equal numbers keep their
        // source order. A page found twice therefore still has its earlier row first.
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (std::size_t i = 0; i + 1 < table.size(); ++i)
                if (table[i + 1].number < table[i].number) {
                    std::swap(table[i], table[i + 1]);
                    swapped = true;
                }
        }
    }

    bool IsPage(u32 n) const
    {
        for (const Row& r : pages)
            if (r.number == n)
                return true;
        return false;
    }
    bool IsPageParent(u32 n) const
    {
        for (const Row& r : pages)
            if (r.parent == n)
                return true;
        return false;
    }

    // A page an array lists twice is kept twice.
    std::vector<u32> KidsOf(u32 p) const
    {
        // The node's own array decides first, in its order, if it names a page or the parent of
        // one. Only when it gives nothing are the kids gathered from /Parent values, nodes before
        // pages. Both tables must be sorted by then, since their order becomes the order of the
        // kids.
        std::vector<u32> kids;
        for (const auto& [node, kid] : kidPairs)
            if (node == p && (IsPage(kid) || (!Has(kids, kid) && IsPageParent(kid))))
                kids.push_back(kid);
        if (!kids.empty())
            return kids;
        for (const Row& r : nodes)
            if (r.parent == p && !Has(kids, r.number))
                kids.push_back(r.number);
        for (const Row& r : pages)
            if (r.parent == p && !Has(kids, r.number))
                kids.push_back(r.number);
        return kids;
    }

    bool Listed(u32 p) const
    {
        // The same test as the first loop of KidsOf, so it tells whether that loop supplied the
        // kids. The two conditions must change together.
        for (const auto& [node, kid] : kidPairs)
            if (node == p && (IsPage(kid) || IsPageParent(kid)))
                return true;
        return false;
    }

    u32 ParentFor(u32 n) const
    {
        // An array that lists n outranks n's own /Parent. The fallback is the new root, so root
        // must have its number before this is called.
        for (const auto& [node, kid] : kidPairs)
            if (kid == n)
                return node;
        for (const Row& r : nodes)
            if (r.number == n)
                return r.parent;
        for (const Row& r : pages)
            if (r.number == n)
                return r.parent;
        return root;
    }

    // A climb ends at a number without a node row (or its own parent), at a
    // number an earlier climb passed (that climb's top), or before a number it
    // passed itself (a cycle: the last new number is the top).
    std::vector<u32> FindTops() const
    {
        std::vector<u32> tops;
        std::vector<std::pair<u32, u32>> topOf;
        // With rows 5 under 6 and 6 under 5, the climb from 5 passes 5 and 6 and stops before
        // meeting 5 again, so 6 is the top of both. The climb from 6 then finds that answer in
        // topOf and adds nothing.
        for (const Row& row : nodes) {
            std::vector<u32> climbed;
            u32 q = row.number;
            bool known = false;
            for (;;) {
                for (const auto& [n, t] : topOf)
                    if (n == q) {
                        q = t;
                        known = true;
                        break;
                    }
                if (known)
                    break;
                climbed.push_back(q);
                const Row* up = nullptr;
                for (const Row& r : nodes)
                    if (r.number == q && r.parent != q) {
                        up = &r;
                        break;
                    }
                if (!up || Has(climbed, up->parent))
                    break;
                q = up->parent;
            }
            for (u32 n : climbed)
                topOf.push_back({n, q});
            if (!Has(tops, q))
                tops.push_back(q);
        }
        return tops;
    }

    // A page whose /Parent is missing, or names a surviving object that is no
    // /Pages object (the catalog too), goes under the first node whose /Kids
    // lists it, else none.
    void AdoptListedPages()
    {
        for (Row& page : pages) {
            bool isNode = false, isObject = false;
            for (const auto& entry : inherited)
                isNode = isNode || entry.first == page.parent;
            for (const Offset& o : offsets)
                isObject = isObject || o.number == page.parent;
            // A catalog with a /Pages key is not copied and has no offset row, so its numbers are
            // looked up separately.
            isObject = isObject || Has(catalogNumbers, page.parent);
            // A parent number that no surviving object has is left alone: a node with that number
            // will be written for the pages that name it.
            if (page.parent != 0 && (isNode || !isObject))
                continue;
            u32 lister = 0;
            for (const auto& [node, kid] : kidPairs)
                if (kid == page.number) {
                    lister = node;
                    break;
                }
            page.parent = lister;
        }
    }

    void BuildPageTree()
    {
        // Must come first, as it changes the parents that the numbering, the plan and KidsOf all
        // read.
        AdoptListedPages();
        BubbleSort(pages);
        BubbleSort(nodes);
        u32 m = 0;
        for (const Row& r : pages)
            m = std::max({m, r.number, r.parent});
        for (const Row& r : nodes)
            m = std::max({m, r.number, r.parent});
        for (const Offset& o : offsets)
            m = std::max(m, o.number);
        m = std::max(m, largestReference);
        // New numbers start above all those gathered: with m = 7 the root is 8, the catalog 9, and
        // 10 is kept for the node that takes pages without a parent.
        root = m + 1;
        catalog = m + 2;

        std::vector<Write> plan;
        std::vector<u32> first, second, met;
        for (const Row& r : pages)
            if (!Has(first, r.parent)) {
                first.push_back(r.parent);
                plan.push_back({r.parent, r.parent, KidsOf(r.parent), false, 0, ParentFor(r.parent), Listed(r.parent)});
            }
        // A number that is parent to both pages and nodes is planned twice. Both entries end up
        // with the same kids, count and parent, and the table points to the one written last.
        for (const Row& r : nodes) {
            met.push_back(r.number);
            if (!Has(second, r.parent)) {
                second.push_back(r.parent);
                plan.push_back({r.parent, r.parent, KidsOf(r.parent), false, 0, ParentFor(r.parent), Listed(r.parent)});
            }
        }
        const std::vector<u32> tops = FindTops();
        std::vector<u32> rootKids;
        // Tops that old arrays list come first, in the order of those arrays, and the others
        // follow. A top listed twice may be added twice here; the walk keeps just one.
        for (const auto& [node, kid] : kidPairs)
            if (Has(tops, kid))
                rootKids.push_back(kid);
        for (u32 t : tops)
            if (!Has(rootKids, t))
                rootKids.push_back(t);
        // Parents that have a row, or that are themselves a node's parent, already hang under a
        // top. What is left is often the old root: pages 3 and 4 under a parentless 2 give the new
        // root the kid 2.
        for (u32 p : first)
            if (!Has(second, p) && !Has(met, p))
                rootKids.push_back(p);
        plan.push_back({root, root, rootKids, true, 0, 0});

        bool zero = false;
        for (const Write& w : plan)
            zero = zero || w.number == 0;
        // 0 is no usable object number, so the node for parentless pages becomes m + 3 wherever it
        // appears. It is changed only now because the tables searched while planning still hold 0.
        if (zero)
            for (Write& w : plan) {
                for (u32* n : {&w.number, &w.parent})
                    if (*n == 0)
                        *n = m + 3;
                for (u32& k : w.kids)
                    if (k == 0)
                        k = m + 3;
            }

        // The tree: walk down from the root, then from every planned node.
        std::vector<u32> planned, reached;
        for (const Write& w : plan)
            if (!Has(planned, w.number))
                planned.push_back(w.number);
        std::vector<std::pair<u32, std::vector<u32>>> kept;
        auto plannedKids = [&](u32 n) {
            for (const Write& w : plan)
                if (w.number == n)
                    return w.kids;
            return std::vector<u32>{};
        };
        // A page row does not prove that the page was copied: an object with both a /Page and a
        // /Pages mark gets a row but no bytes in the output.
        auto isCopied = [&](u32 n) {
            for (const Offset& o : offsets)
                if (o.number == n)
                    return true;
            return false;
        };
        // In the tree below the root, a page an array lists stays at each
        // such listing; any other page stays under the node its /Parent
        // names when that node lists it, else under the first that lists it.
        // Nodes out of that tree list none of its pages.
        std::vector<std::pair<u32, u32>> keeperOf;   // page, node
        std::vector<u32> inTree, arrayListed;
        bool fromRoot = true;
        // Gives 0 as m + 3, to match the plan after its renumbering.
        auto ownParent = [&](u32 page) {
            for (const Row& r : pages)
                if (r.number == page)
                    return r.parent == 0 ? m + 3 : r.parent;
            return 0u;
        };
        auto listedNode = [&](u32 n) {
            for (const Write& w : plan)
                if (w.number == n)
                    return w.listed;
            return false;
        };
        std::function<void(u32)> walk = [&](u32 n) {
            std::vector<u32> keep;
            for (u32 kid : plannedKids(n)) {
                if (!Has(planned, kid)) {
                    if (IsPage(kid) && isCopied(kid)) {
                        if (fromRoot) {
                            inTree.push_back(kid);
                            if (listedNode(n))
                                arrayListed.push_back(kid);
                        } else if (Has(inTree, kid)) {
                            continue;
                        }
                        keep.push_back(kid);
                        bool listed = false;
                        for (auto& [page, node] : keeperOf)
                            if (page == kid) {
                                listed = true;
                                if (ownParent(kid) == n)
                                    node = n;
                            }
                        if (!listed)
                            keeperOf.push_back({kid, n});
                    }
                } else if (!Has(reached, kid)) {
                    reached.push_back(kid);
                    keep.push_back(kid);
                    walk(kid);
                }
            }
            kept.push_back({n, keep});
        };
        reached.push_back(root);
        walk(root);
        // From here on, pages already placed below the root are passed over, so the order of the
        // two walks matters.
        fromRoot = false;
        for (u32 n : planned)
            if (!Has(reached, n)) {
                reached.push_back(n);
                walk(n);
            }
        // Runs after both walks, because which node keeps a page is not settled until the last
        // node that lists it has been seen.
        for (auto& [n, keep] : kept) {
            std::vector<u32> once;
            for (u32 kid : keep) {
                if (Has(arrayListed, kid)) {
                    if (listedNode(n))
                        once.push_back(kid);
                    continue;
                }
                bool elsewhere = false;
                for (const auto& [page, node] : keeperOf)
                    elsewhere = elsewhere || (page == kid && node != n);
                if (Has(planned, kid) || (!elsewhere && !Has(once, kid)))
                    once.push_back(kid);
            }
            keep = once;
        }
        std::function<u32(u32)> pagesUnder = [&](u32 n) {
            u32 c = 0;
            // Counts leaves, not direct kids: a node with one page and a subnode of three gives 4.
            // A page that an array lists twice counts twice.
            for (const auto& [node, keep] : kept)
                if (node == n)
                    for (u32 kid : keep)
                        c += Has(planned, kid) ? pagesUnder(kid) : 1;
            return c;
        };
        for (Write& w : plan) {
            for (const auto& [node, keep] : kept)
                if (node == w.number)
                    w.kids = keep;
            w.count = pagesUnder(w.number);
        }
        // Parents from the pruned tree: the node that keeps it; else the planned
        // parent when written; else the root.
        for (Write& w : plan) {
            if (w.isRoot)
                continue;
            bool held = false;
            for (const Write& holder : plan)
                if (!held && Has(holder.kids, w.number)) {
                    w.parent = holder.number;
                    held = true;
                }
            if (!held && !Has(planned, w.parent))
                w.parent = root;
        }

        for (const Write& w : plan) {
            // The offset is taken before the object's text is added. Recording it also replaces
            // any earlier row for this number.
            Record(w.number, out.size(), 0);
            out += std::to_string(w.number) + " 0 obj\r\n<< \r\n/Type /Pages \r\n/Kids [ ";
            for (u32 kid : w.kids) {
                u32 generation = 0;
                // Copied pages keep their old generation, and a reference must name it to match
                // the table; nodes are written with generation 0.
                if (!Has(planned, kid))
                    for (const Offset& o : offsets)
                        if (o.number == kid)
                            generation = o.generation;
                out += std::to_string(kid) + " " + std::to_string(generation) + " R ";
            }
            out += "]\r\n/Count " + std::to_string(w.count) + " \r\n";
            for (const auto& [number, entries] : inherited)
                if (number == w.original && !w.isRoot)
                    for (const std::string& entry : entries)
                        out += entry + "\r\n";
            if (!w.isRoot)
                out += "/Parent " + std::to_string(w.parent) + " 0 R \r\n";
            out += ">>\r\nendobj\r\n";
        }

        Record(catalog, out.size(), 0);
        const std::string pagesRef = "/Pages " + std::to_string(root) + " 0 R";
        if (catalogStart != 0) {
            const std::string old = Read(catalogStart, catalogLength);
            // A dictionary that does not close: the entries that read, and the new /Pages.
            std::size_t end = 0;
            const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(old, &end);
            if (end == std::string::npos && old.find("obj") != std::string::npos) {
                out += std::to_string(catalog) + " 0 obj\r\n<< ";
                for (const DictionaryEntry& entry : entries)
                    if (entry.key != "/Pages")
                        out += std::string(entry.entry) + "\r\n";
                out += pagesRef + "\r\n>>\r\nendobj\r\n";
                return;
            }
            const std::size_t obj = old.find("obj");
            // A missing piece passes npos along this chain, so a single test at the end decides
            // whether the old text can be used.
            const std::size_t pagesAt = obj == std::string::npos ? obj : old.find("/Pages", obj);
            const std::size_t r = pagesAt == std::string::npos ? pagesAt : old.find('R', pagesAt);
            if (r != std::string::npos) {
                // Everything but the number and the /Pages reference is kept. With root 8 and
                // catalog 9, "1 0 obj << /Pages 2 0 R /Lang (en) >>" becomes "9 0 obj << /Pages 8
                // 0 R /Lang (en) >>".
                out += std::to_string(catalog) + " 0 obj" + old.substr(obj + 3, pagesAt - obj - 3) + pagesRef +
                       old.substr(r + 1) + "\r\n";
                return;
            }
        }
        out += std::to_string(catalog) + " 0 obj\r\n<< \r\n/Type /Catalog \r\n" + pagesRef + "\r\n>> \r\nendobj\r\n";
    }

    void WriteXref()
    {
        BubbleSort(offsets);
        xrefAt = out.size();
        // At least the root and the catalog have been recorded, so back() has an element. After
        // the sort it holds the largest number, and the size is one more.
        size = offsets.back().number + 1;
        out += "xref\n0 " + std::to_string(size) + "\n";
        u32 next = 0;
        for (const Offset& o : offsets) {
            // The table is a single section from 0, so each unused number needs a free entry.
            // Offsets for 1 and 3 give size 4, with 0 and 2 free. Both kinds of entry are 20 bytes
            // long, as the format demands.
            for (; next < o.number; ++next)
                out += "0000000000 65535 f \n";
            char entry[32];
            std::snprintf(entry, sizeof entry, "%010llu %05u n\r\n", static_cast<unsigned long long>(o.offset),
                          o.generation);
            out += entry;
            next = o.number + 1;
        }
    }

    void WriteTrailer()
    {
        std::string id, encrypt;
        if (idMark != 0) {
            const std::string text = Text(Read(idMark, 3000));
            const std::size_t close = text.find(']');
            if (close != std::string::npos && close >= 1)
                id = text.substr(0, close) + "]\r\n";
        }
        if (encryptMark != 0) {
            const std::string text = Text(Read(encryptMark, 3000));
            std::size_t end = std::string::npos;
            // The search starts at 1 to pass the key's own slash. The nearest stop wins, so
            // "/Encrypt 5 0 R/ID" is cut before "/ID"; with no stop in reach, the entry is left
            // out.
            for (const char* stop : {"\r", "\n", ">>", "/"})
                end = std::min(end, text.find(stop, 1));
            if (end != std::string::npos)
                encrypt = text.substr(0, end) + "\r\n";
        }
        out += "trailer\r\n<<\r\n";
        // The /ID is carried over only together with an /Encrypt entry.
        if (!encrypt.empty())
            out += encrypt + id;
        // Uses the size and position that WriteXref stored, so it has to follow that call.
        out += "/Size " + std::to_string(size) + "\r\n/Root " + std::to_string(catalog) +
               " 0 R \r\n>>\r\nstartxref\r\n" + std::to_string(xrefAt) + "\r\n%%EOF\n";
    }

    const std::string& src;
    const u32 len;
    std::string out;
    std::vector<u32> endEnds, objMarks, pagesMarks, pageMarks;
    u32 catalogMark = 0, encryptMark = 0, idMark = 0;
    std::vector<Row> pages, nodes;
    std::vector<std::pair<u32, u32>> kidPairs;
    std::vector<std::pair<u32, std::vector<std::string>>> inherited;
    std::vector<Offset> offsets;
    u32 catalogStart = 0, catalogLength = 0, root = 0, catalog = 0, size = 0;
    u32 largestReference = 0;   // the largest number a copied object refers to
    std::vector<u32> catalogNumbers;
    std::uint64_t xrefAt = 0;
};

}  // namespace

std::string ReferenceRebuild(const std::string& source)
{
    return Reference(source).Run();
}

}  // namespace mendarix::test
