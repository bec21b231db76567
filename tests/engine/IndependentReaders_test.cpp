// Rebuilt files checked by independent readers: qpdf must find no damage in the
// structure the rebuild writes and count the pages that survived; pdftoppm must
// render them as it renders the original.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "EngineTestSupport.h"
#include "PdfFixtures.h"

namespace mendarix {
namespace {

using test::SoundPdf;

std::string Destroy(std::string pdf, std::size_t at, std::size_t count)
{
    pdf.replace(at, count, std::string(count, '#'));
    return pdf;
}

TEST(RebuildUnderQpdf, DamagedFilesComeOutSoundWithTheirSurvivingPages)
{
    ASSERT_EQ(test::ExitCode("qpdf --version"), 0) << "qpdf is installed by scripts/install-deps.sh";
    std::map<int, std::size_t> at;
    const std::string sound = SoundPdf(6, &at);
    test::TempDir dir;
    test::WriteFile(dir / "sound.pdf", sound);
    ASSERT_EQ(test::ExitCode("qpdf --check " + dir / "sound.pdf"), 0) << "the fixture itself must be sound";

    struct Case {
        const char* what;
        std::string bytes;
        int pages;
    } cases[] = {
        {"undamaged", sound, 6},
        {"table and trailer cut off", sound.substr(0, sound.rfind("xref")), 6},
        {"truncated inside page 5", sound.substr(0, at[18] + 20), 4},
        {"catalog destroyed", Destroy(sound, at[1], at[2] - at[1]), 6},
        {"root destroyed", Destroy(sound, at[2], at[3] - at[2]), 6},
        {"one intermediate node destroyed", Destroy(sound, at[3], at[4] - at[3]), 6},
        {"both intermediate nodes destroyed", Destroy(sound, at[3], at[5] - at[3]), 6},
        {"a page destroyed", Destroy(sound, at[12], at[13] - at[12]), 5},
    };
    for (const Case& c : cases) {
        test::EngineRun run(c.bytes);
        run.DestroyParser();
        ASSERT_TRUE(run.result) << c.what << ": " << run.failure;
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.target), 0) << c.what << "\n" << test::Output("qpdf --check " + run.target);
        EXPECT_EQ(test::Output("qpdf --show-npages " + run.target), std::to_string(c.pages) + "\n") << c.what;
    }
}

// Object-stream files made by qpdf from the sound fixture: the pages live in
// compressed object streams (two of them: qpdf puts at most 100 objects in one),
// found through a cross-reference stream.
TEST(RebuildUnderQpdf, ObjectStreamFilesComeOutSoundWithTheirSurvivingPages)
{
    test::TempDir dir;
    test::WriteFile(dir / "plain.pdf", SoundPdf(120));
    ASSERT_EQ(test::ExitCode("qpdf --object-streams=generate " + dir / "plain.pdf " + dir / "packed.pdf"), 0);
    const std::string packed = test::ReadFile(dir / "packed.pdf");
    const std::size_t firstStream = packed.find("/Type /ObjStm");
    const std::size_t secondStream = packed.find("/Type /ObjStm", firstStream + 1);
    const std::size_t xrefStream = packed.rfind("\n", packed.find("/Type /XRef")) + 1;
    ASSERT_NE(secondStream, std::string::npos) << "the fixture needs two object streams";

    struct Case {
        const char* what;
        std::string bytes;
        bool allPages;
        std::uint32_t skippedStreams;
    } cases[] = {
        {"intact", packed, true, 0},
        {"cross-reference stream destroyed", Destroy(packed, xrefStream, packed.size() - xrefStream - 20), true, 0},
        {"cut before the cross-reference stream", packed.substr(0, xrefStream), true, 0},
        {"first object stream corrupted", Destroy(packed, packed.find("stream", firstStream) + 30, 40), false, 1},
    };
    for (const Case& c : cases) {
        test::EngineRun run(c.bytes);
        const std::uint32_t skipped = run.parser->SkippedObjectStreams();
        run.DestroyParser();
        ASSERT_TRUE(run.result) << c.what << ": " << run.failure;
        EXPECT_EQ(skipped, c.skippedStreams) << c.what;
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.target), 0) << c.what << "\n" << test::Output("qpdf --check " + run.target);
        const int pages = std::atoi(test::Output("qpdf --show-npages " + run.target).c_str());
        if (c.allPages)
            EXPECT_EQ(pages, 120) << c.what;
        else
            EXPECT_TRUE(pages > 0 && pages < 120) << c.what << ": " << pages << " pages";
    }
}

// Damage to the object stream that holds every page: the stream the file's last
// object (the file cut right after it), its checksum wrong, a byte flipped near
// the end of its compressed data.
TEST(RebuildUnderQpdf, AnObjectStreamThatHoldsEveryPageKeepsWhatSurvives)
{
    const std::string pdf = test::ObjectStreamPdf(40);
    const std::size_t data = pdf.find("stream\n", pdf.find("/Type /ObjStm")) + 7;
    const std::size_t dataEnd = pdf.rfind("\nendstream");
    auto flipped = [&](std::size_t at) {
        std::string bytes = pdf;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
        return bytes;
    };
    ASSERT_EQ(pdf.substr(pdf.size() - 6), "endobj") << "the fixture ends right after its object stream";
    struct Case {
        const char* what;
        std::string bytes;
        int lowest, highest;   // pages kept
    } cases[] = {
        {"cut right after its last object", pdf, 40, 40},
        {"checksum wrong", flipped(dataEnd - 1), 40, 40},
        {"a byte flipped near the end", flipped(data + (dataEnd - data) * 9 / 10), 1, 39},
    };
    for (const Case& c : cases) {
        test::EngineRun run(c.bytes);
        run.DestroyParser();
        ASSERT_TRUE(run.result) << c.what << ": " << run.failure;
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.target), 0) << c.what << "\n" << test::Output("qpdf --check " + run.target);
        const int pages = std::atoi(test::Output("qpdf --show-npages " + run.target).c_str());
        EXPECT_TRUE(pages >= c.lowest && pages <= c.highest) << c.what << ": " << pages << " pages";
    }
}

// An encrypted file (qpdf, AES-128, empty user password) whose trailer lost
// its /Encrypt entry: the rebuild finds the encryption dictionary, which
// survives as an object of its own, and points the new trailer at it.
TEST(RebuildUnderPdftoppm, AnEncryptedFileThatLostItsEncryptEntryStillDecrypts)
{
    test::TempDir dir;
    test::WriteFile(dir / "plain.pdf", SoundPdf(3));
    ASSERT_EQ(test::ExitCode("qpdf --object-streams=disable --encrypt '' owner 128 --use-aes=y -- " + dir / "plain.pdf " +
                             dir / "encrypted.pdf"), 0);
    std::string damaged = test::ReadFile(dir / "encrypted.pdf");
    const std::size_t entry = damaged.rfind("/Encrypt");
    ASSERT_NE(entry, std::string::npos);
    const std::size_t entryEnd = damaged.find(" R", entry) + 2;
    const std::string dictionary = damaged.substr(entry + 9, entryEnd - entry - 9);   // "N G R"
    damaged.replace(entry, entryEnd - entry, std::string(entryEnd - entry, ' '));
    ASSERT_EQ(damaged.find("/Encrypt"), std::string::npos) << "no /Encrypt is left anywhere";

    test::EngineRun run(damaged);
    run.DestroyParser();
    ASSERT_TRUE(run.result) << run.failure;
    const std::string rebuilt = test::ReadFile(run.target);
    EXPECT_NE(rebuilt.find("/Encrypt " + dictionary + "\r\n/ID"), std::string::npos) << rebuilt.substr(rebuilt.rfind("trailer"));
    EXPECT_EQ(test::ExitCode("qpdf --check " + run.target), 0) << test::Output("qpdf --check " + run.target);
    ASSERT_EQ(test::ExitCode("pdftoppm -r 30 -png " + dir / "plain.pdf " + dir / "a"), 0);
    ASSERT_EQ(test::ExitCode("pdftoppm -r 30 -png " + run.target + " " + dir / "b"), 0);
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(test::ReadFile(dir / "b-" + std::to_string(page) + ".png") ==
                    test::ReadFile(dir / "a-" + std::to_string(page) + ".png"))
            << "page " << page;

    // Table and trailer cut off whole: the /ID went with them, but readers are
    // still told the file is encrypted.
    const std::string encrypted = test::ReadFile(dir / "encrypted.pdf");
    test::EngineRun cut(encrypted.substr(0, encrypted.rfind("\nxref") + 1));
    cut.DestroyParser();
    ASSERT_TRUE(cut.result) << cut.failure;
    EXPECT_NE(test::ReadFile(cut.target).find("trailer\r\n<<\r\n/Encrypt " + dictionary + "\r\n/Size"),
              std::string::npos);
}

// A dictionary that merely looks like a standard encryption dictionary (its
// keys only start with /O and /U) is no encryption: pointing the trailer at it
// would make readers try to decrypt a plain file.
TEST(RebuildUnderPdftoppm, ALookAlikeOfAnEncryptionDictionaryIsNoEncryption)
{
    const std::string pdf = test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R /OpenAction [3 0 R /Fit] >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"},
        {4, test::StreamBody("", "BT /F1 12 Tf 20 50 Td (Plain text) Tj ET")},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {6, "<< /Filter /Standard /Open true /URI (https://example.invalid) >>"},
    });
    test::EngineRun run(pdf.substr(0, pdf.rfind("\nxref") + 1));
    run.DestroyParser();
    ASSERT_TRUE(run.result) << run.failure;
    EXPECT_EQ(test::ReadFile(run.target).find("/Encrypt"), std::string::npos);
    EXPECT_NE(test::Output("pdftotext -q " + run.target + " -").find("Plain text"), std::string::npos);
}

TEST(RebuildUnderPdftoppm, PagesThatInheritSizeFontAndRotationRenderAsTheOriginal)
{
    std::map<int, std::size_t> at;
    const std::string original = SoundPdf(4, &at, true);
    const std::string cut = original.substr(0, original.rfind("xref"));
    test::TempDir dir;
    test::WriteFile(dir / "original.pdf", original);
    ASSERT_EQ(test::ExitCode("pdftoppm -r 30 -png " + dir / "original.pdf " + dir / "a"), 0);
    // Pages 12 and 16 lose their /Parent: the key damaged, or bent to name the
    // font. Nodes 3 and 4 still list them and pass on size, font and rotation.
    auto bent = [&](std::string bytes, int page, const std::string& from, const std::string& to) {
        const std::size_t key = bytes.find(from, at[page]);
        return bytes.replace(key, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"table and trailer cut off", cut},
        {"a /Parent key damaged", bent(cut, 12, "/Parent", "/Parxnt")},
        {"a /Parent naming the font", bent(cut, 16, "/Parent 4 0 R", "/Parent 5 0 R")},
    };
    for (const Case& c : cases) {
        test::EngineRun run(c.bytes);
        run.DestroyParser();
        ASSERT_TRUE(run.result) << c.what << ": " << run.failure;
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.target), 0) << c.what;
        ASSERT_EQ(test::ExitCode("pdftoppm -r 30 -png " + run.target + " " + dir / "b"), 0) << c.what;
        for (int page = 1; page <= 4; ++page) {
            const std::string a = test::ReadFile(dir / "a-" + std::to_string(page) + ".png");
            EXPECT_FALSE(a.empty()) << "page " << page;
            EXPECT_TRUE(test::ReadFile(dir / "b-" + std::to_string(page) + ".png") == a)
                << c.what << ": page " << page << " renders otherwise than in the original";
        }
    }
}

// An object stream as qpdf's QDF form writes it: uncompressed, a comment
// naming each object before it (the header's offsets point at the comments),
// and the cross-reference stream lost. Its objects are split by those offsets
// and read by the lexer: the catalog comes out whole, and every reader opens
// the rebuild (it used to be written as "N 0 object 2, index 0 <<...", which
// none opened, and called repaired).
TEST(RebuildUnderQpdf, AnUncompressedObjectStreamWithCommentsIsReadByItsOffsets)
{
    const std::vector<std::pair<int, std::string>> packed = {
        {2, "<< /Type /Catalog /Pages 3 0 R >>"},
        {3, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>"},
        {4, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 5 0 R >> >> "
            "/Contents 6 0 R >>"},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
    std::string header, objects;
    for (std::size_t index = 0; index < packed.size(); ++index) {
        header += std::to_string(packed[index].first) + " " + std::to_string(objects.size()) + " ";
        objects += "%% Object stream: object " + std::to_string(packed[index].first) + ", index " +
                   std::to_string(index) + "\n" + packed[index].second + "\n";
    }
    header += "\n";
    const std::string text = "BT /F1 24 Tf 20 50 Td (Packed page) Tj ET";
    const std::string pdf = "%PDF-1.5\n1 0 obj\n<< /Type /ObjStm /N 4 /First " + std::to_string(header.size()) +
                            " /Length " + std::to_string(header.size() + objects.size()) + " >>\nstream\n" + header +
                            objects + "endstream\nendobj\n" + "6 0 obj\n" + test::StreamBody("", text) +
                            "\nendobj\n%%EOF\n";
    test::EngineRun run(pdf);
    run.DestroyParser();
    ASSERT_TRUE(run.result) << run.failure;
    EXPECT_EQ(test::ExitCode("qpdf --check " + run.target), 0) << test::Output("qpdf --check " + run.target);
    EXPECT_EQ(test::Output("pdftotext -q " + run.target + " -"), "Packed page\n\n\f");
}

}  // namespace
}  // namespace mendarix
