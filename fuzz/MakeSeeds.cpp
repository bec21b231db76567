// make_fuzz_seeds FOLDER: seed corpora from the tests' fixture builders:
// FOLDER/pdf (sound, cut and damaged PDFs) and FOLDER/image (small PNGs and JPEGs).
#include <png.h>

#include <string>
#include <vector>

#include "imaging/CAximagectrl1.h"
#include "PdfFixtures.h"
#include "TestSupport.h"

using namespace mendarix;

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    std::system(("mkdir -p '" + folder + "/pdf' '" + folder + "/image'").c_str());
    std::map<int, std::size_t> at;
    const std::string sound = test::SoundPdf(4, &at);
    test::WriteFile(folder + "/pdf/sound.pdf", sound);
    test::WriteFile(folder + "/pdf/no-table.pdf", sound.substr(0, sound.rfind("xref")));
    test::WriteFile(folder + "/pdf/cut.pdf", sound.substr(0, at[14] + 20));
    test::WriteFile(folder + "/pdf/inherit.pdf", test::SoundPdf(3, nullptr, true));
    test::ExitCode("qpdf --object-streams=generate '" + folder + "/pdf/sound.pdf' '" + folder + "/pdf/objstm.pdf'");

    for (png_uint_32 format : std::vector<png_uint_32>{PNG_FORMAT_GRAY, PNG_FORMAT_RGB, PNG_FORMAT_RGBA}) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 9;
        image.height = 7;
        image.format = format;
        std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image), 0x80);
        const std::string path = folder + "/image/page-" + std::to_string(format) + ".png";
        png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
        CAximagectrl1 control;
        if (control.Load(path, control.TypeCode("png")))
            control.Save(folder + "/image/page-" + std::to_string(format) + ".jpeg", control.TypeCode("jpeg"));
    }
    return 0;
}
