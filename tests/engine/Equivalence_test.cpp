// The indexed rebuild against the plain reference on many randomly built and
// randomly damaged files: the two must write the same bytes.
#include <gtest/gtest.h>

#include <random>

#include "EngineTestSupport.h"
#include "ReferenceRebuild.h"

namespace mendarix {
namespace {

// Writes a small PDF with a random page tree, then damages it. The tree is settled first, in kids
// and the two parent maps, because a node is written with references to objects that may come
// later in the file.
class RandomPdf {
public:
    // All choices draw from this one generator, so a seed gives the same file again with the same
    // standard library. Adding or moving a draw changes the files of the existing seeds.
    explicit RandomPdf(unsigned seed) : m_random(seed) {}

    std::string Build()
    {
        const int pages = Pick(1, 12);
        const int nodes = Pick(0, 4);
        // Numbers: catalog, root, nodes, then a page and its contents each.
        std::vector<int> numbers(3 + nodes + 2 * pages);
        for (std::size_t i = 0; i < numbers.size(); ++i)
            numbers[i] = static_cast<int>(i) + 1;
        // Shuffling breaks the link between an object's number and its role or place, so the
        // catalog need not be object 1.
        if (Chance(30))
            std::shuffle(numbers.begin(), numbers.end(), m_random);
        const int catalog = numbers[0], root = numbers[1], info = numbers[2];
        std::vector<int> nodeNumbers(numbers.begin() + 3, numbers.begin() + 3 + nodes);
        std::vector<int> parentOf(static_cast<std::size_t>(pages));
        std::map<int, std::vector<int>> kids;
        for (int node : nodeNumbers) {
            // The first node goes under the root, since RandomKey needs a map that is not empty.
            // Later ones pick the root or a node already placed, so the tree has no cycle before
            // damage.
            const int parent = kids.empty() || Chance(50) ? root : RandomKey(kids);
            kids[parent].push_back(node);
            // Naming the key creates an empty list, which lets this node be drawn as a parent and
            // be written even if it gets no kids.
            kids[node];
            m_parentOfNode[node] = parent;
        }
        // With no nodes the map would still be empty here, and the pages below could not draw a
        // parent.
        kids[root];
        for (int p = 0; p < pages; ++p) {
            const int parent = RandomKey(kids);
            // Three fixed numbers and the nodes come first, then pairs. With 2 nodes, page 0 takes
            // index 5 and its contents index 6, page 1 takes 7 and 8.
            const int page = numbers[static_cast<std::size_t>(3 + nodes + 2 * p)];
            kids[parent].push_back(page);
            m_pageParent[page] = parent;
        }

        std::string pdf = Chance(90) ? "%PDF-1." + std::to_string(Pick(0, 9)) + "\n%\xe2\xe3\xcf\xd3\n" : "junk\n";
        Add(pdf, catalog, "<< /Type /Catalog /Pages " + Ref(root) + (Chance(50) ? " /PageMode /UseNone" : "") + " >>");
        Add(pdf, info, "<< /Producer (random" + std::string(Chance(10) ? 70000 : 3, 'x') + ") >>");
        // The map is ordered by number, so a node can be written before its parent.
        for (const auto& [node, list] : kids) {
            std::string array;
            for (int kid : list)
                array += Ref(kid) + (Chance(20) ? "\n" : " ");
            std::string parent;
            // The root gets no /Parent. Of the others, 85% get the usual form, and the rest split
            // evenly between a line break after the key and no /Parent at all.
            if (node != root)
                parent = Chance(85) ? " /Parent " + Ref(m_parentOfNode[node]) : (Chance(50) ? " /Parent\n" + Ref(m_parentOfNode[node]) : "");
            Add(pdf, node, "<< /Type /Pages" + parent + InheritedEntries() + " /Kids [" + array + "] /Count " +
                               std::to_string(list.size()) + " >>");
        }
        for (int p = 0; p < pages; ++p) {
            const int page = numbers[static_cast<std::size_t>(3 + nodes + 2 * p)];
            const int contents = numbers[static_cast<std::size_t>(4 + nodes + 2 * p)];
            std::string parent = " /Parent " + Ref(m_pageParent[page]);
            // The second draw happens only when the first fails, so about 7% of pages get a
            // reference broken across lines. It is written with generation 0, whatever generation
            // the parent has.
            if (Chance(8))
                parent = "";
            else if (Chance(8))
                parent = " /Parent " + std::to_string(m_pageParent[page]) + "\n0 R";
            Add(pdf, page, "<< /Type /Page" + parent + " /MediaBox [0 0 200 200] /Contents " + Ref(contents) + " >>");
            const std::string stream = "BT /F1 12 Tf (page " + std::to_string(p) + ") Tj ET" +
                                       std::string(Chance(5) ? 80000 : Pick(0, 300), 'z');
            Add(pdf, contents, "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
        }
        // The table holds just the free entry, so it gives the position of no object.
        pdf += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 40 /Root " + Ref(catalog);
        // The number is drawn without regard to the objects present, so /Encrypt may name a page,
        // a node or nothing.
        if (Chance(25))
            pdf += " /Encrypt " + std::to_string(Pick(1, 30)) + " 0 R" + (Chance(50) ? "\n" : "");
        if (Chance(40))
            pdf += std::string(Chance(50) ? " /ID[" : " /ID [") + "<0A1B> <2C3D>]";
        pdf += " >>\nstartxref\n" + std::to_string(pdf.size()) + "\n%%EOF\n";
        return Damage(pdf);
    }

private:
    // Both ends are included, and low must not be above high.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool Chance(int percent) { return Pick(1, 100) <= percent; }
    int RandomKey(const std::map<int, std::vector<int>>& map)
    {
        auto it = map.begin();
        std::advance(it, Pick(0, static_cast<int>(map.size()) - 1));
        return it->first;
    }
    // Entries pages inherit, sometimes written so that they cannot be delimited.
    std::string InheritedEntries()
    {
        std::string entries;
        if (Chance(30))
            entries += " /MediaBox [0 0 " + std::to_string(Pick(100, 900)) + " 500]";
        if (Chance(20))
            entries += " /Rotate " + std::to_string(90 * Pick(0, 3));
        if (Chance(20))
            entries += " /Resources << /Font << /F1 " + Ref(Pick(1, 20)) + " >> /X (a >> b) >>";
        // The string is never closed, so it swallows the /Kids and /Count that follow. It comes
        // last, which leaves the entries before it readable.
        if (Chance(5))
            entries += " /CropBox [0 0 (unclosed";
        return entries;
    }
    std::string Ref(int number) { return std::to_string(number) + " " + std::to_string(Generation(number)) + " R"; }
    // The generation is drawn once per number and remembered, so an object's header and the
    // references made through Ref agree whichever is written first.
    int Generation(int number)
    {
        if (!m_generation.count(number))
            m_generation[number] = Chance(8) ? Pick(1, 3) : 0;
        return m_generation[number];
    }
    void Add(std::string& pdf, int number, const std::string& body)
    {
        // The blank is the last choice and is allowed only after obj; the body and endobj are
        // followed by a line break of one of the three kinds.
        const char* breaks[] = {"\n", "\r\n", "\r", " "};
        pdf += std::to_string(number) + " " + std::to_string(Generation(number)) + " obj" + breaks[Pick(0, 3)] + body +
               breaks[Pick(0, 2)] + "endobj" + breaks[Pick(0, 2)];
    }

    std::string Damage(std::string pdf)
    {
        // Rounds add up, each working on what the last one left. A draw of 0, one in five, returns
        // the file as built.
        for (int round = Pick(0, 4); round > 0; --round) {
            const std::size_t at = static_cast<std::size_t>(Pick(0, static_cast<int>(pdf.size()) - 1));
            switch (Pick(0, 6)) {
            case 0:   // truncated
                pdf.resize(at);
                break;
            case 1:   // a run of bytes zeroed
                // The two lengths are drawn apart, so the bytes behind also move: 10 bytes
                // replaced by 300 zeros shifts them by 290. The min keeps the replaced run within
                // the file.
                pdf.replace(at, std::min<std::size_t>(pdf.size() - at, Pick(1, 400)), Pick(1, 400), '\0');
                break;
            case 2: {  // an incremental update: an object appended again, changed
                const std::size_t obj = pdf.find(" obj", at);
                if (obj != std::string::npos) {
                    // The copy runs from the start of the header's line through endobj: with begin
                    // 99 and end 250 it takes 156 bytes from 100. Only \n counts as a line start,
                    // so after a lone \r it takes in earlier text too.
                    const std::size_t begin = pdf.rfind('\n', obj);
                    const std::size_t end = pdf.find("endobj", obj);
                    if (begin != std::string::npos && end != std::string::npos)
                        pdf += pdf.substr(begin + 1, end + 6 - begin - 1) + " % again\n" + "trailer\n<< >>\n";
                }
                break;
            }
            case 3:   // an object header destroyed
                // The replacement is as long as the original, so nothing behind it moves.
                if (const std::size_t obj = pdf.find(" obj", at); obj != std::string::npos)
                    pdf.replace(obj, 4, "_obx");
                break;
            case 4:   // an endobj lost
                if (const std::size_t end = pdf.find("endobj", at); end != std::string::npos)
                    pdf.replace(end, 6, "endob_");
                break;
            case 5:   // a /Parent bent to another number, maybe a cycle
                // Only the first digit is replaced, by one or two digits: 12 becomes 72 with a
                // draw of 7, and 402 with a draw of 40.
                if (const std::size_t parent = pdf.find("/Parent ", at); parent != std::string::npos)
                    pdf.replace(parent + 8, 1, std::to_string(Pick(0, 40)));
                break;
            default:  // tail removed: no xref, no trailer
                if (const std::size_t xref = pdf.rfind("xref"); xref != std::string::npos)
                    pdf.resize(xref);
                break;
            }
        }
        return pdf;
    }

    std::mt19937 m_random;
    std::map<int, int> m_generation;
    // Child to parent, the reverse of kids, needed when a node's own /Parent is written.
    std::map<int, int> m_parentOfNode;
    std::map<int, int> m_pageParent;
};

TEST(RebuildEquivalence, IndexedRebuildWritesWhatThePlainOneWrites)
{
    int rebuilt = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const std::string source = RandomPdf(seed).Build();
        test::EngineRun run(source);
        // The parser may still hold the target open; destroying it closes the file before its
        // bytes are read.
        run.DestroyParser();
        const std::string expected = test::ReferenceRebuild(source);
        // The seed in the message is enough to build the failing file again.
        ASSERT_EQ(test::ReadFile(run.target), expected) << "seed " << seed;
        // An empty reference means nothing could be rebuilt, and the engine must then report
        // failure.
        EXPECT_EQ(run.result, !expected.empty()) << "seed " << seed;
        rebuilt += expected.empty() ? 0 : 1;
    }
    // Guards the test itself: if damage left most files without output, the comparisons would
    // prove little. More than 300 of the 400 must give a rebuilt file.
    EXPECT_GT(rebuilt, 300) << "most random files still hold a page";
}

}  // namespace
}  // namespace mendarix
