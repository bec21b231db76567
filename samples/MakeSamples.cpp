// make_samples FOLDER: the damaged sample PDFs of the demo, made from a PDF this
// project writes itself (the tests' fixture: pages of text whose size and font
// come from the page tree).
#include <map>
#include <string>

#include "PdfFixtures.h"
#include "TestSupport.h"

using namespace mendarix;

namespace {

std::string Blank(std::string pdf, std::size_t from, std::size_t to)
{
    pdf.replace(from, to - from, std::string(to - from, ' '));
    return pdf;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    std::map<int, std::size_t> at;
    const std::string sound = test::SoundPdf(4, &at, true);
    test::WriteFile(folder + "/undamaged.pdf", sound);
    // Cut off inside page 4: three pages survive.
    test::WriteFile(folder + "/truncated.pdf", sound.substr(0, at[16] + 40));
    test::WriteFile(folder + "/no-xref-trailer.pdf", sound.substr(0, sound.rfind("xref")));
    test::WriteFile(folder + "/no-catalog-root.pdf", Blank(sound, at[1], at[3]));
    // Page 2's /Parent key damaged, table and trailer lost: its size and font
    // come from the node that still lists it.
    std::string parentLost = sound.substr(0, sound.rfind("xref"));
    parentLost.replace(parentLost.find("/Parent", at[12]), 7, "/Parxnt");
    test::WriteFile(folder + "/parent-lost.pdf", parentLost);

    // Object streams, found through a cross-reference stream that is then destroyed.
    const std::string packed = folder + "/.packed.pdf";
    if (test::ExitCode("qpdf --object-streams=generate '" + folder + "/undamaged.pdf' '" + packed + "'") != 0)
        return 1;
    const std::string bytes = test::ReadFile(packed);
    std::remove(packed.c_str());
    const std::size_t xref = bytes.rfind('\n', bytes.find("/Type /XRef")) + 1;
    test::WriteFile(folder + "/objstm-xref-stream-destroyed.pdf", Blank(bytes, xref, bytes.rfind("startxref")));
    return 0;
}
