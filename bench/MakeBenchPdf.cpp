// make_bench_pdf PAGES OUT [mixed|text|images]: a PDF of our own for the
// benchmarks, written without its cross-reference table and trailer (as if cut
// off), in a tree of nodes of 50 kids.
// mixed (the rebuild benchmark): five objects a page (the page, its contents, a
// small image, its resources, an annotation), about 12.5 kB a page.
// text: letter pages full of text lines. images: letter pages each painted with
// a large photo-like image.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// Writes the objects in number order straight to the output, working out each number beforehand so
// that a reference can point to an object not yet written. The catalog is 1, the root of the page
// tree 2, then come the tree's nodes, then five consecutive numbers for each page. The kind
// changes only the contents and the image; the object layout stays the same, so files of different
// kinds can be compared.
int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_bench_pdf PAGES OUT [mixed|text|images]\n");
        return 2;
    }
    const std::string kind = argc == 4 ? argv[3] : "mixed";
    const int pages = std::atoi(argv[1]);
    FILE* out = std::fopen(argv[2], "wb");
    // atoi gives 0 for text that is no number, so such a count ends here as well.
    if (!out || pages <= 0)
        return 1;
    // The fixed seed makes the same arguments give the same bytes, so timings from separate runs
    // are comparable.
    std::mt19937 random(42);
    auto write = [&](const std::string& text) { std::fwrite(text.data(), 1, text.size(), out); };
    auto object = [&](int number, const std::string& body) {
        write(std::to_string(number) + " 0 obj\n" + body + "\nendobj\n");
    };

    const int perNode = 50;
    // Rounds up: 120 pages need (120 + 49) / 50 = 3 nodes, numbered 3 to 5, and the first page is
    // object 6.
    const int nodes = (pages + perNode - 1) / perNode;
    const int firstNode = 3, firstPage = firstNode + nodes;
    write("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n");
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string rootKids;
    for (int n = 0; n < nodes; ++n)
        rootKids += std::to_string(firstNode + n) + " 0 R ";
    object(2, "<< /Type /Pages /Kids [" + rootKids + "] /Count " + std::to_string(pages) + " >>");
    for (int n = 0; n < nodes; ++n) {
        std::string kids;
        int count = 0;
        // The last node may be part full: with 120 pages, node index 2 takes pages 100 to 119 and
        // its count is 20.
        for (int p = n * perNode; p < pages && p < (n + 1) * perNode; ++p, ++count)
            kids += std::to_string(firstPage + 5 * p) + " 0 R ";
        object(firstNode + n, "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    }
    std::string pixels(96 * 96, '\0');
    for (int p = 0; p < pages; ++p) {
        // Of 120 pages, index 60 becomes object 6 + 300 = 306 under node 3 + 1 = 4; its contents,
        // image, resources and annotation are 307 to 310.
        const int page = firstPage + 5 * p;
        const int node = firstNode + p / perNode;
        object(page, "<< /Type /Page /Parent " + std::to_string(node) + " 0 R /MediaBox [0 0 612 792] /Resources " +
                         std::to_string(page + 3) + " 0 R /Contents " + std::to_string(page + 1) + " 0 R /Annots [" +
                         std::to_string(page + 4) + " 0 R] >>");
        std::string contents;
        if (kind == "text") {
            contents = "BT /F1 10 Tf 12 TL 56 740 Td\n";
            // The ' operator moves down 12 points before it shows its text, so the 56 lines run
            // from y 728 to y 68.
            for (int line = 0; line < 56; ++line)
                contents += "(Line " + std::to_string(line + 1) + " of page " + std::to_string(p + 1) +
                            ": the quick brown fox jumps over the lazy dog, again and again.) '\n";
            contents += "ET\n";
            pixels.assign(1, '\0');
        } else if (kind == "images") {
            contents = "q 612 0 0 792 0 0 cm /Im0 Do Q\n";
            pixels.assign(std::size_t(1224) * 1584 * 3, '\0');
            // A diagonal gradient, shifted by page, plus noise of 0 to 23. At column 600, row 300
            // of the first page the value is 900 / 6 = 150 plus noise; larger sums wrap within the
            // byte.
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = static_cast<char>((i / 3 % 1224 + i / 3672 + p * 40) / 6 + random() % 24);
        } else {
            contents = "q 96 0 0 96 100 600 cm /Im0 Do Q BT /F1 12 Tf 72 700 Td (Page " + std::to_string(p + 1) +
                       ") Tj ET\n";
            while (contents.size() < 3000)
                contents += "0 0 m 612 792 l S\n";
            // Overwrites in place, relying on the 96 * 96 size set before the loop.
            for (char& c : pixels)
                c = static_cast<char>(random());
        }
        const int side = kind == "images" ? 1224 : kind == "text" ? 1 : 96;
        const std::string height = kind == "images" ? "1584" : std::to_string(side);
        // The length counts the contents alone, without the line feed put before endstream.
        object(page + 1, "<< /Length " + std::to_string(contents.size()) + " >>\nstream\n" + contents + "\nendstream");
        object(page + 2, "<< /Type /XObject /Subtype /Image /Width " + std::to_string(side) + " /Height " + height +
                             " /ColorSpace /Device" + (kind == "images" ? "RGB" : "Gray") +
                             " /BitsPerComponent 8 /Length " + std::to_string(pixels.size()) + " >>\nstream\n" +
                             pixels + "\nendstream");
        object(page + 3, "<< /XObject << /Im0 " + std::to_string(page + 2) +
                             " 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
        object(page + 4, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (note " +
                             std::to_string(p + 1) + ") >>");
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
