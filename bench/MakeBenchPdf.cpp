// make_bench_pdf PAGES OUT: a large PDF of our own for the rebuild benchmark,
// written without its cross-reference table and trailer (as if cut off).
// Every page has five objects: the page, its contents, an image, its resources
// and an annotation; about 12.5 kB per page, in a tree of nodes of 50 kids.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_bench_pdf PAGES OUT\n");
        return 2;
    }
    const int pages = std::atoi(argv[1]);
    FILE* out = std::fopen(argv[2], "wb");
    if (!out || pages <= 0)
        return 1;
    std::mt19937 random(42);
    auto write = [&](const std::string& text) { std::fwrite(text.data(), 1, text.size(), out); };
    auto object = [&](int number, const std::string& body) {
        write(std::to_string(number) + " 0 obj\n" + body + "\nendobj\n");
    };

    const int perNode = 50;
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
        for (int p = n * perNode; p < pages && p < (n + 1) * perNode; ++p, ++count)
            kids += std::to_string(firstPage + 5 * p) + " 0 R ";
        object(firstNode + n, "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    }
    std::string pixels(96 * 96, '\0');
    for (int p = 0; p < pages; ++p) {
        const int page = firstPage + 5 * p;
        const int node = firstNode + p / perNode;
        object(page, "<< /Type /Page /Parent " + std::to_string(node) + " 0 R /MediaBox [0 0 612 792] /Resources " +
                         std::to_string(page + 3) + " 0 R /Contents " + std::to_string(page + 1) + " 0 R /Annots [" +
                         std::to_string(page + 4) + " 0 R] >>");
        std::string contents = "q 96 0 0 96 100 600 cm /Im0 Do Q BT /F1 12 Tf 72 700 Td (Page " +
                               std::to_string(p + 1) + ") Tj ET\n";
        while (contents.size() < 3000)
            contents += "0 0 m 612 792 l S\n";
        object(page + 1, "<< /Length " + std::to_string(contents.size()) + " >>\nstream\n" + contents + "\nendstream");
        for (char& c : pixels)
            c = static_cast<char>(random());
        object(page + 2, "<< /Type /XObject /Subtype /Image /Width 96 /Height 96 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8 /Length " + std::to_string(pixels.size()) + " >>\nstream\n" + pixels +
                             "\nendstream");
        object(page + 3, "<< /XObject << /Im0 " + std::to_string(page + 2) +
                             " 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
        object(page + 4, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (note " +
                             std::to_string(p + 1) + ") >>");
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
