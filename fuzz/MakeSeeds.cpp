// make_fuzz_seeds FOLDER: seed corpora from the tests' fixture builders, one
// folder a target: pdf (sound, cut and damaged PDFs), image (small PNGs and
// JPEGs), filters (data under each filter, its selector byte first), security
// (encryption dictionaries of each revision), lexer (objects), salvage (rebuilds
// that lost fonts and content) and lines (what the engine's child says).
#include <png.h>

#include <string>
#include <vector>

#include "engine/CorvanePdfParser.h"
#include "enginechild/EngineLines.h"
#include "imaging/CAximagectrl1.h"
#include "PdfFixtures.h"
#include "TestSupport.h"

using namespace mendarix;

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    for (const char* kind : {"pdf", "image", "filters", "security", "lexer", "salvage", "plan", "lines", "zlib"})
        [[maybe_unused]] const int made = std::system(("mkdir -p '" + folder + "/" + kind + "'").c_str());
    std::map<int, std::size_t> at;
    const std::string sound = test::SoundPdf(4, &at);
    test::WriteFile(folder + "/pdf/sound.pdf", sound);
    test::WriteFile(folder + "/pdf/no-table.pdf", sound.substr(0, sound.rfind("xref")));
    test::WriteFile(folder + "/pdf/cut.pdf", sound.substr(0, at[14] + 20));
    test::WriteFile(folder + "/pdf/inherit.pdf", test::SoundPdf(3, nullptr, true));
    test::ExitCode("qpdf --object-streams=generate '" + folder + "/pdf/sound.pdf' '" + folder + "/pdf/objstm.pdf'");

    // Filter data: the selector byte (FilterChain_fuzz's table), the columns byte, the data.
    const std::string content = "BT /F1 24 Tf 20 50 Td (Hello) Tj ET";
    test::WriteFile(folder + "/filters/flate", std::string("\x00\x04", 2) + test::Deflate(content));
    // zlib streams for the restore's search: whole, and with a byte hit in their data and in their checksum.
    const std::string zlib = test::Deflate(content + content + "and more of it");
    test::WriteFile(folder + "/zlib/whole", zlib);
    for (const std::size_t at : {zlib.size() / 2, zlib.size() - 2}) {
        std::string hit = zlib;
        hit[at] = static_cast<char>(hit[at] ^ 0x21);
        test::WriteFile(folder + "/zlib/hit-" + std::to_string(at), hit);
    }
    test::WriteFile(folder + "/filters/hex", std::string("\x02\x04", 2) + test::Hex(content) + ">");
    test::WriteFile(folder + "/filters/flate-twice", std::string("\x07\x04", 2) + test::Deflate(test::Deflate(content)));
    test::WriteFile(folder + "/filters/a85", std::string("\x03\x01", 2) + "87cURD]i,\"Ebo80~>");
    test::WriteFile(folder + "/filters/object", std::string("\x00\x04", 2) +
                                                    test::StreamBody("/Filter /FlateDecode", test::Deflate(content)));

    // Encryption dictionaries, a line feed, the first /ID, a line feed, data.
    const std::string o = "<" + std::string(64, 'A') + ">", u = "<" + std::string(64, 'B') + ">";
    int n = 0;
    for (const std::string& fields : {std::string("/V 1 /R 2"), std::string("/V 2 /R 3 /Length 128"),
                                      std::string("/V 2 /R 3 /Length 0"),
                                      std::string("/V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF"),
                                      "/V 5 /R 6 /Length 256 /UE <" + std::string(64, 'C') + ">"})
        test::WriteFile(folder + "/security/" + std::to_string(n++),
                        "<< /Filter /Standard " + fields + " /O " + o + " /U " + u + " /P -4 >>\n0123456789abcdef\n" +
                            std::string(48, 'x'));

    // Objects for the lexer.
    n = 0;
    for (const std::string& object :
         {std::string("1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Names [(a\\)b) <4142> [1 2.5 -3]] >>\nendobj"),
          std::string("12 0 obj << /Kids [3 0 R 4 0 R] /Count 2 % comment\n /Parent 1 0 R >> endobj"),
          test::StreamBody("/Filter /FlateDecode", test::Deflate(content))})
        test::WriteFile(folder + "/lexer/" + std::to_string(n++), object);

    // Rebuilds that lost their fonts and the end of a content stream.
    n = 0;
    for (const std::string& damaged : {sound.substr(0, sound.rfind("xref")), sound.substr(0, at[14] + 20)}) {
        test::WriteFile(folder + "/salvage/source.pdf", damaged);
        CCorvanePdfParser parser;
        RebuildFailure error = RebuildFailure::None;
        std::remove((folder + "/salvage/" + std::to_string(n) + ".pdf").c_str());
        parser.RepairFile(folder + "/salvage/source.pdf", folder + "/salvage/" + std::to_string(n++) + ".pdf", nullptr,
                          error);
    }
    std::remove((folder + "/salvage/source.pdf").c_str());

    // Objects for the salvage's plan, each ended by "\nendobj\n": a page that
    // lost its font and its /Parent, a damaged content stream, one no page names.
    const std::string packed = test::Deflate(content);
    test::WriteFile(folder + "/plan/pages",
                    "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 100] >>\nendobj\n"
                    "<< /Type /Page /Contents 4 0 R /Resources << /Font << /F1 9 0 R >> >> >>\nendobj\n" +
                        test::StreamBody("/Filter /FlateDecode", packed.substr(0, packed.size() - 6)) +
                        "\nendobj\n" + test::StreamBody("", "BT /F2 12 Tf (lost) Tj ET") + "\nendobj\n");

    // The engine's lines, a few to a seed, the piece-size byte first.
    EngineResult result;
    result.rebuilt = true;
    result.diagnostics.push_back({DiagnosticCode::NoEndobj, 1234, 12, "object header without endobj"});
    test::WriteFile(folder + "/lines/run", "\x05" + StepLine(RebuildStep::Scan) + "\n" + PercentLine(42) + "\n" +
                                              SalvageStartedLine() + "\n" + ResultLine(result) + "\n");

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
