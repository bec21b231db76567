#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/ContentOperators.h"
#include "engine/CutContent.h"
#include "engine/PlainStream.h"
#include "EngineTestSupport.h"
#include "ObjectsInMemory.h"
#include "PdfFixtures.h"
#include "engine/RebuiltFile.h"
#include "engine/Salvage.h"
#include "engine/SalvagePlan.h"
#include "engine/SalvageSubstitutes.h"
#include "engine/StreamDecode.h"

namespace mendarix {
namespace {

// The rebuild of bytes, then its salvage beside it.
struct SalvageRun {
    test::EngineRun rebuild;
    std::string salvage = rebuild.dir / "salvage.pdf";
    SalvageOutcome outcome;
    Diagnostics diagnostics;

    // threads: what the salvage inflates on; its outcome is the same on any number.
    explicit SalvageRun(const std::string& bytes, int threads = 1) : rebuild(bytes)
    {
        rebuild.DestroyParser();
        EXPECT_TRUE(rebuild.result) << rebuild.failure;
        outcome = WriteSalvage(rebuild.target, salvage, rebuild.source, nullptr, &diagnostics, {}, threads);
    }

    // The salvage's diagnostics as code and object number.
    std::vector<std::pair<std::string, std::uint32_t>> Said() const
    {
        std::vector<std::pair<std::string, std::uint32_t>> said;
        for (const Diagnostic& diagnostic : diagnostics.Entries())
            said.push_back({std::string(CodeText(diagnostic.code)), diagnostic.object});
        return said;
    }
};

// The salvage of a file none of whose page objects survived: the rebuild is
// kept open without a page, and salvaged from its own reading back.
struct PagelessSalvage {
    test::EngineRun run;
    std::string salvage = run.dir / "salvage.pdf";
    SalvageOutcome outcome;

    explicit PagelessSalvage(const std::string& bytes)
    {
        test::WriteFile(run.source, bytes);
        run.parser->m_keepPageless = true;
        run.Run();
        EXPECT_NE(run.parser->Rebuilt(), nullptr);
        if (run.parser->Rebuilt())
            outcome = WriteSalvage(*run.parser->Rebuilt(), salvage, run.source);
        run.DestroyParser();
    }
};

std::string Blank(std::string pdf, std::size_t from, std::size_t to)
{
    return pdf.replace(from, to - from, std::string(to - from, ' '));
}

TEST(Salvage, MissingResourcesGetSubstitutesInAnUpdateAfterTheUnchangedRebuild)
{
    std::map<int, std::size_t> at;
    const std::string sound = test::SoundPdf(3, &at);
    const std::string cut = sound.substr(0, sound.rfind("xref"));
    // The font (5) destroyed: every page names it in its /Resources.
    SalvageRun fontLost(Blank(cut, at[5], at[10]));
    ASSERT_TRUE(fontLost.outcome.written);
    EXPECT_EQ(fontLost.outcome.substitutes, 1u);
    EXPECT_EQ(fontLost.Said(), (std::vector<std::pair<std::string, std::uint32_t>>{{"font-substituted", 5}}));
    const std::string rebuilt = test::ReadFile(fontLost.rebuild.target);
    const std::string salvaged = test::ReadFile(fontLost.salvage);
    EXPECT_EQ(salvaged.substr(0, rebuilt.size()), rebuilt) << "the rebuild's bytes stay as they are";
    EXPECT_NE(salvaged.find("5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman"), std::string::npos);
    EXPECT_EQ(test::ExitCode("qpdf --check " + fontLost.salvage), 0) << test::Output("qpdf --check " + fontLost.salvage);
    EXPECT_EQ(test::Output("pdftotext -q " + fontLost.rebuild.target + " -"), "\f\f\f") << "no words without the font";
    const std::string words = test::Output("pdftotext -q " + fontLost.salvage + " -");
    for (const char* word : {"Page 1", "Page 2", "Page 3"})
        EXPECT_NE(words.find(word), std::string::npos) << word << " in " << words;

    // Nothing missing: no salvage.
    SalvageRun whole(cut);
    EXPECT_FALSE(whole.outcome.written);
    EXPECT_TRUE(whole.Said().empty());
    EXPECT_FALSE(test::Exists(whole.salvage));
}

TEST(Salvage, PagesThatLostTheFontsAndSizeTheirRootGaveThemGetThemBack)
{
    // Catalog and root destroyed: the root carried the page size and the font
    // every page uses, so the rebuilt pages name no font at all.
    std::map<int, std::size_t> at;
    const std::string sound = test::SoundPdf(3, &at, true);
    std::string damaged = sound.substr(0, sound.rfind("xref"));
    damaged = Blank(damaged, at[1], at[3]);
    SalvageRun run(damaged);
    ASSERT_TRUE(run.outcome.written);
    EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << test::Output("qpdf --check " + run.salvage);
    EXPECT_EQ(test::Output("pdftotext -q " + run.rebuild.target + " -"), "\f\f\f");
    const std::string words = test::Output("pdftotext -q " + run.salvage + " -");
    for (const char* word : {"Page 1", "Page 2", "Page 3"})
        EXPECT_NE(words.find(word), std::string::npos) << word << " in " << words;
    // No surviving page has a size: A4.
    EXPECT_NE(test::Output("pdfinfo " + run.salvage).find("595 x 842 pts"), std::string::npos);
}

TEST(Salvage, AContentStreamCutByTheEndOfTheFileKeepsItsWholeOperators)
{
    const std::string content = "BT /F1 12 Tf 20 80 Td (First line) Tj 0 -15 Td (Second line) Tj 0 -15 Td "
                                "(Third line) Tj ET";
    const std::string packed = test::Deflate(content);
    // Words in the text that end like an object header, on a line of their own.
    const std::string wordy = "BT /F1 12 Tf 20 80 Td (First line) Tj 0 -15 Td\n(Second line obj) Tj 0 -15 Td "
                              "(Third line) Tj ET";
    struct Case {
        const char* what;
        std::string stream;   // the content object, cut by the end of the file
    } cases[] = {
        {"plain", "9 0 obj\n<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                      content.substr(0, content.find("(Third"))},
        {"FlateDecode", "9 0 obj\n<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" +
                            packed.substr(0, packed.size() - 8)},   // its last bytes and checksum lost
        {"' obj' in its text", "9 0 obj\n<< /Length " + std::to_string(wordy.size()) + " >>\nstream\n" +
                                  wordy.substr(0, wordy.find("(Third"))},
    };
    for (const Case& c : cases) {
        const std::string pdf = test::PdfOfObjects({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>"},
            {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 9 0 R >>"},
            {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        });
        SalvageRun run(pdf.substr(0, pdf.rfind("\nxref") + 1) + c.stream);
        ASSERT_TRUE(run.outcome.written) << c.what;
        EXPECT_EQ(run.Said(), (std::vector<std::pair<std::string, std::uint32_t>>{{"content-recovered", 9}})) << c.what;
        // The rebuild left the cut object out (and, to the byte scan, the " obj" in the words).
        ASSERT_FALSE(run.rebuild.diagnostics.Entries().empty()) << c.what;
        for (const Diagnostic& diagnostic : run.rebuild.diagnostics.Entries())
            EXPECT_EQ(diagnostic.code, DiagnosticCode::NoEndobj) << c.what;
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << c.what << test::Output("qpdf --check " + run.salvage);
        const std::string words = test::Output("pdftotext -q " + run.salvage + " -");
        EXPECT_NE(words.find("First line"), std::string::npos) << c.what << ": " << words;
        EXPECT_NE(words.find("Second line"), std::string::npos) << c.what << ": " << words;
    }
}

// A content stream or form whose data stops decoding part-way is written
// again as far as it decodes: Flate with bad blocks, junk in ASCII data over
// Flate, and a form the page draws.
TEST(Salvage, AStreamThatStopsDecodingPartWayIsWrittenUpToTheDamage)
{
    std::string content;
    for (int line = 1; line <= 60; ++line)
        content += "q BT /F1 10 Tf 20 " + std::to_string(800 - 12 * line) + " Td (Line " + std::to_string(line) +
                   ") Tj ET Q\n";
    const std::string packed = test::Deflate(content);
    std::string flipped = packed;
    for (std::size_t at = packed.size() / 2; at < packed.size() / 2 + 10; ++at)
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
    const std::string hex = test::Hex(packed);
    const std::string hexWithJunk = hex.substr(0, hex.size() / 2) + "#!" + hex.substr(hex.size() / 2 + 2) + ">";
    auto pdfWith = [](const std::string& stream9, const std::string& pageContent) {
        return test::PdfOfObjects({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 800] >>"},
            {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> /XObject << /X1 9 0 R >> >> "
                "/Contents " + std::string(pageContent.empty() ? "9 0 R" : "8 0 R") + " >>"},
            {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
            {8, test::StreamBody("", pageContent)},
            {9, stream9},
        });
    };
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 300 800] /Resources << /Font << /F1 5 0 R >> >> ";
    const struct {
        const char* what;
        std::string stream9;
        std::string pageContent;   // empty: stream 9 is the page's content
        std::string keptEntries;
    } cases[] = {
        {"Flate with bad blocks", test::StreamBody("/Filter /FlateDecode", flipped), "", ""},
        {"junk in hex over Flate", test::StreamBody("/Filter [/ASCIIHexDecode /FlateDecode]", hexWithJunk), "", ""},
        {"a form", test::StreamBody(form + "/Filter /FlateDecode", flipped), "/X1 Do", form},
    };
    // The streams are told sound or damaged side by side on four threads as
    // on one: the same salvage either way.
    for (int threads : {1, 4})
    for (const auto& c : cases) {
        SCOPED_TRACE(threads);
        SalvageRun run(pdfWith(c.stream9, c.pageContent), threads);
        ASSERT_TRUE(run.outcome.written) << c.what;
        EXPECT_EQ(run.Said(), (std::vector<std::pair<std::string, std::uint32_t>>{{"content-repaired", 9}})) << c.what;
        const std::string rebuilt = test::ReadFile(run.rebuild.target);
        const std::string salvaged = test::ReadFile(run.salvage);
        EXPECT_EQ(salvaged.substr(0, rebuilt.size()), rebuilt) << "the rebuild's bytes stay as they are";
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << c.what << test::Output("qpdf --check " + run.salvage);
        // The repaired stream: its other entries, then the content up to the
        // damage, ended after its last whole operator, the text object and
        // saved state it left open closed.
        const std::string repaired = salvaged.substr(rebuilt.size());
        EXPECT_NE(repaired.find("9 0 obj\n<< " + c.keptEntries + "/Length "), std::string::npos) << c.what << repaired;
        const std::size_t data = repaired.find("stream\n") + 7;
        std::string kept = repaired.substr(data, repaired.find("\nendstream") - data);
        ASSERT_GT(kept.size(), content.size() / 4) << c.what;
        for (const std::string closer : {"\nQ", "\nET"})
            if (kept.ends_with(closer))
                kept.resize(kept.size() - closer.size());
        EXPECT_EQ(content.compare(0, kept.size(), kept), 0) << c.what << kept;
        const std::string words = test::Output("pdftotext -q " + run.salvage + " -");
        EXPECT_NE(words.find("Line 1\n"), std::string::npos) << c.what << words;
        EXPECT_NE(words.find("Line 20"), std::string::npos) << c.what << words;
    }

    // A sound stream is left alone: no salvage.
    for (int threads : {1, 4}) {
        SalvageRun sound(pdfWith(test::StreamBody("/Filter /FlateDecode", packed), ""), threads);
        EXPECT_FALSE(sound.outcome.written) << threads;
        EXPECT_TRUE(sound.Said().empty()) << threads;
    }

    // Damage in its first bytes leaves nothing whole: the stream stays as it
    // is, for what a tolerant reader still makes of it.
    std::string headless = packed;
    for (std::size_t at = 2; at < 12; ++at)
        headless[at] = static_cast<char>(headless[at] ^ 0x5A);
    SalvageRun nothingWhole(pdfWith(test::StreamBody("/Filter /FlateDecode", headless), ""));
    EXPECT_FALSE(nothingWhole.outcome.written);
    EXPECT_TRUE(nothingWhole.Said().empty());
}

// A stream whose Flate data one damaged byte spoiled comes back byte for byte
// in the salvage, its dictionary as it was: a page's content, a form it draws,
// an image and an embedded font's program. Each is named with the byte.
TEST(Salvage, AFlateStreamOneByteSpoiledIsPutBackByteForByte)
{
    std::string content;
    for (int line = 1; line <= 60; ++line)
        content += "q BT /F1 10 Tf 20 " + std::to_string(800 - 12 * line) + " Td (Line " + std::to_string(line) +
                   ") Tj ET Q\n";
    const std::string pixels = content.substr(0, 64 * 64);   // any bytes are gray levels
    std::string glyphs;
    for (int g = 0; g < 300; ++g)
        glyphs += "glyph " + std::to_string(g * 37 % 211) + " outline ";
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 300 800] /Resources << /Font << /F1 5 0 R >> >> ";
    const std::string image = "/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8 ";
    const struct {
        const char* what;
        std::string entries;   // stream 9's, but its filter and length
        std::string data;
        std::string pageContent;   // empty: stream 9 is the page's content
        std::string font;          // font 5
        bool silent = false;       // the damage inflates to the end, only the checksum wrong
    } cases[] = {
        {"a page's content", "", content, "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {"a page's content, its damage silent (the decoding out of step and back)", "", content, "",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", true},
        {"a form", form, content, "/X1 Do", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {"an image", image, pixels, "q 64 0 0 64 0 0 cm /X1 Do Q", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {"a font program", "/Length1 " + std::to_string(glyphs.size()) + " ", glyphs, "BT /F1 12 Tf 20 50 Td (Hello) Tj ET",
         "<< /Type /Font /Subtype /TrueType /BaseFont /Arial-BoldMT /FontDescriptor 7 0 R >>"},
    };
    for (const auto& c : cases) {
        const std::string packed = test::Deflate(c.data);
        // The first byte past the middle whose change makes inflate fail (or,
        // silent, makes what it inflates to stop reading as content).
        std::string damaged;
        std::size_t hit = packed.size() / 2;
        for (bool failing = false; !failing && hit + 4 < packed.size(); hit += failing ? 0 : 1)
            for (const char with : {'\x21', '\x10', '\x04', '\x80'}) {
                damaged = packed;
                damaged[hit] = static_cast<char>(damaged[hit] ^ with);
                InflateDamage damage;
                const std::optional<std::string> out = Inflate(damaged, 1u << 24, &damage);
                failing = c.silent ? out && damage.damaged && !damage.cut && ContentReadsTo(*out) < out->size()
                                   : !out || damage.cut;
                if (failing)
                    break;
            }
        ASSERT_LT(hit + 4, packed.size()) << c.what;
        const std::string stream9 = test::StreamBody(c.entries + "/Filter /FlateDecode", damaged);
        SalvageRun run(test::PdfOfObjects({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 800] >>"},
            {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> /XObject << /X1 9 0 R >> >> "
                "/Contents " + std::string(c.pageContent.empty() ? "9 0 R" : "8 0 R") + " >>"},
            {5, c.font},
            {7, "<< /Type /FontDescriptor /FontName /Arial-BoldMT /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
                "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>"},
            {8, test::StreamBody("", c.pageContent)},
            {9, stream9},
        }));
        ASSERT_TRUE(run.outcome.written) << c.what;
        EXPECT_EQ(run.Said(), (std::vector<std::pair<std::string, std::uint32_t>>{{"stream-restored", 9}})) << c.what;
        EXPECT_NE(run.diagnostics.Entries().front().message.find(std::to_string(hit) + " ("), std::string::npos)
            << c.what << ": " << run.diagnostics.Entries().front().message;
        const std::string rebuilt = test::ReadFile(run.rebuild.target);
        const std::string salvaged = test::ReadFile(run.salvage);
        EXPECT_EQ(salvaged.substr(0, rebuilt.size()), rebuilt) << "the rebuild's bytes stay as they are";
        EXPECT_NE(salvaged.find("9 0 obj\n" + test::StreamBody(c.entries + "/Filter /FlateDecode", packed)), std::string::npos)
            << c.what << ": " << salvaged.substr(rebuilt.size());
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << c.what << test::Output("qpdf --check " + run.salvage);
    }
}

// A page that lost its /Parent keeps its place under the node listing it, but
// readers that inherit along /Parent (MuPDF) would miss the size and fonts
// that node gives: the salvage writes it again naming that node.
TEST(Salvage, APageThatLostItsParentIsWrittenAgainNamingItsNode)
{
    const std::string pdf = test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 100] "
            "/Resources << /Font << /F1 5 0 R >> >> >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"},
        {4, "<< /Type /Page /Contents 6 0 R >>"},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {6, test::StreamBody("", "BT /F1 12 Tf 20 50 Td (Hello) Tj ET")},
    });
    SalvageRun run(pdf);
    ASSERT_TRUE(run.outcome.written);
    EXPECT_EQ(run.Said(), (std::vector<std::pair<std::string, std::uint32_t>>{{"parent-named", 4}}));
    const std::string rebuilt = test::ReadFile(run.rebuild.target);
    const std::string update = test::ReadFile(run.salvage).substr(rebuilt.size());
    EXPECT_NE(update.find("4 0 obj\n\n<< /Type /Page /Contents 6 0 R  /Parent 2 0 R >>"), std::string::npos) << update;
    EXPECT_EQ(update.find("3 0 obj"), std::string::npos) << "a page naming its parent stays as it is";
    EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << test::Output("qpdf --check " + run.salvage);
}

// The salvage the engine plans from the rebuild it just read back (the tree's
// dictionaries kept from that reading) is the salvage of the rebuilt file
// alone, byte for byte: a page read back as it stands, one whose flipped key
// is mended (read again), their node, a lost font.
TEST(Salvage, FromTheRebuildsOwnReadingBackItIsTheSalvageOfTheFileAlone)
{
    const std::string pdf = test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 9 0 R >> >> /Contents 6 0 R >>"},
        {4, "<< /Type /Page /Parent 2 0 R /Resourcez << /Font << /F1 5 0 R >> >> /Contents 6 0 R >>"},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {6, test::StreamBody("", "BT /F1 12 Tf 20 50 Td (Hello) Tj ET")},
    });
    test::EngineRun rebuild(pdf);
    ASSERT_TRUE(rebuild.result) << rebuild.failure;
    const std::shared_ptr<const RebuiltFile> readBack = rebuild.parser->Rebuilt();
    ASSERT_TRUE(readBack);
    EXPECT_TRUE(readBack->KeptTreeDictionary(3) && readBack->KeptTreeDictionary(2));

    Diagnostics saidFromReading, saidFromFile;
    const std::string fromReading = rebuild.dir / "from-reading.pdf", fromFile = rebuild.dir / "from-file.pdf";
    ASSERT_TRUE(WriteSalvage(*readBack, fromReading, rebuild.source, nullptr, &saidFromReading).written);
    ASSERT_TRUE(WriteSalvage(rebuild.target, fromFile, rebuild.source, nullptr, &saidFromFile).written);
    EXPECT_EQ(test::ReadFile(fromReading), test::ReadFile(fromFile));
    auto codes = [](const Diagnostics& said) {
        std::vector<std::pair<std::string, std::uint32_t>> codes;
        for (const Diagnostic& diagnostic : said.Entries())
            codes.push_back({std::string(CodeText(diagnostic.code)), diagnostic.object});
        return codes;
    };
    EXPECT_EQ(codes(saidFromReading), codes(saidFromFile));
    EXPECT_EQ(codes(saidFromReading),
              (std::vector<std::pair<std::string, std::uint32_t>>{{"key-mended", 4}, {"font-substituted", 9}}));
}

// What the rebuild tells of each stream it copies, from the bytes in hand, is
// what the salvage would read of the stream in the rebuilt file, or nothing
// where those bytes cannot tell.
TEST(Salvage, WhatTheRebuildTellsOfAPlainStreamIsWhatTheFileShows)
{
    const std::map<int, std::optional<bool>> expected = {
        {5, true},           // plain, its /Length right
        {6, false},          // /Length short of its endstream
        {7, std::nullopt},   // /Length past the object: the bytes there are the next object's
        {8, false},          // filtered
        {9, true},           // CR LF line ends
        {10, false},         // more after endstream than endobj
        {11, std::nullopt},  // a dictionary longer than the head read
        {12, std::nullopt},  // longer than the bytes copied in one piece
    };
    test::EngineRun rebuild(test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Contents [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R] >>"},
        {5, test::StreamBody("", "BT ET")},
        {6, "<< /Length 2 >>\nstream\nBT ET\nendstream"},
        {7, "<< /Length 40 >>\nstream\nBT ET\nendstream"},
        {8, test::StreamBody("/Filter /FlateDecode", "xx")},
        {9, "<< /Length 5 >>\r\nstream\r\nBT ET\r\nendstream"},
        {10, "<< /Length 5 >>\nstream\nBT ET\nendstream x"},
        {11, test::StreamBody("/Pad (" + std::string(600, 'a') + ")", "BT ET")},
        {12, test::StreamBody("", std::string(70000, ' ') + "BT ET")},
    }));
    ASSERT_TRUE(rebuild.result) << rebuild.failure;
    const std::shared_ptr<const RebuiltFile> rebuilt = rebuild.parser->Rebuilt();
    ASSERT_TRUE(rebuilt);
    for (const auto& [number, told] : expected) {
        const auto number32 = static_cast<std::uint32_t>(number);
        EXPECT_EQ(rebuilt->ToldWholePlainStream(number32), told) << "object " << number;
        const bool read = IsWholePlainStream(rebuilt->ObjectText(number32, kPlainStreamHeadRead),
                                             [&](std::size_t from, std::size_t count) {
                                                 return KnownBytes{rebuilt->ObjectBytes(number32, from, count)};
                                             }).value_or(false);
        EXPECT_EQ(read, told.value_or(read)) << "object " << number;
    }
}

// A font whose embedded program is damaged: a simple font becomes a standard
// face with its encoding, widths and text mapping; a composite font keeps its
// dictionaries, its descriptor written again without the program.
TEST(Salvage, AFontWhoseProgramFailsToDecodeGetsAStandardFace)
{
    std::string program = test::Deflate(std::string(4000, 'G') + "glyph outlines");
    for (std::size_t at = 20; at < 30; ++at)
        program[at] = static_cast<char>(program[at] ^ 0x5A);
    const std::string content = "BT /F1 12 Tf 20 50 Td (Hello) Tj ET";
    const std::string descriptor = "<< /Type /FontDescriptor /FontName /Arial-BoldMT /Flags 32 "
                                   "/FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                                   "/CapHeight 700 /StemV 80 /FontFile2 8 0 R >>";
    const struct {
        const char* what;
        std::map<int, std::string> fontObjects;
        int written;
        std::string substitute;
    } cases[] = {
        {"simple",
         {{5, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial-BoldMT /FirstChar 32 /LastChar 126 "
              "/Widths 9 0 R /Encoding /WinAnsiEncoding /FontDescriptor 7 0 R >>"},
          {9, "[" + std::string(95 * 4, ' ').replace(0, 4, "278 ") + "]"}},
         5,
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding /FirstChar 32 "
         "/LastChar 126 /Widths 9 0 R >>"},
        {"composite",
         {{5, "<< /Type /Font /Subtype /Type0 /BaseFont /Arial-BoldMT /Encoding /Identity-H "
              "/DescendantFonts [6 0 R] >>"},
          {6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial-BoldMT "
              "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R >>"}},
         7,
         "<< /Type /FontDescriptor /FontName /Arial-BoldMT /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
         "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>"},
    };
    for (int threads : {1, 4})
    for (const auto& c : cases) {
        SCOPED_TRACE(threads);
        std::map<int, std::string> objects = {
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>"},
            {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"},
            {4, test::StreamBody("", content)},
            {7, descriptor},
            {8, test::StreamBody("/Filter /FlateDecode /Length1 4014", program)},
        };
        objects.insert(c.fontObjects.begin(), c.fontObjects.end());
        SalvageRun run(test::PdfOfObjects(objects), threads);
        ASSERT_TRUE(run.outcome.written) << c.what;
        EXPECT_EQ(run.Said(), (std::vector<std::pair<std::string, std::uint32_t>>{
                                  {"font-program-failed", static_cast<std::uint32_t>(c.written)}}))
            << c.what;
        const std::string salvaged = test::ReadFile(run.salvage);
        EXPECT_NE(salvaged.find(std::to_string(c.written) + " 0 obj\n" + c.substitute), std::string::npos)
            << c.what << ": " << salvaged.substr(test::ReadFile(run.rebuild.target).size());
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << c.what << test::Output("qpdf --check " + run.salvage);
    }

    // The program whole: nothing to salvage.
    std::map<int, std::string> sound = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"},
        {4, test::StreamBody("", content)},
        {5, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial-BoldMT /FontDescriptor 7 0 R >>"},
        {7, descriptor},
        {8, test::StreamBody("/Filter /FlateDecode", test::Deflate("glyph outlines"))},
    };
    EXPECT_FALSE(SalvageRun(test::PdfOfObjects(sound)).outcome.written);
    EXPECT_FALSE(SalvageRun(test::PdfOfObjects(sound), 4).outcome.written);
}

// Pages whose page objects were destroyed while their content streams
// survive come back after the surviving pages, one for each stream or for the
// streams that one saved state holds together; glyph procedures and other
// streams stay what they are.
TEST(Salvage, ContentStreamsNoPageNamesBecomePagesWhereTheirPageObjectsStood)
{
    auto text = [](const std::string& words) { return "BT /F1 24 Tf 20 50 Td (" + words + ") Tj ET"; };
    std::map<int, std::string> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R 9 0 R] /Count 4 /MediaBox [0 0 300 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 20 0 R >> >> /Contents 4 0 R >>"},
        {4, test::StreamBody("", text("Page one"))},
        {5, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 20 0 R >> >> /Contents 6 0 R >>"},
        {6, test::StreamBody("/Filter /FlateDecode", test::Deflate(text("Lost one")))},
        {7, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 20 0 R >> >> /Contents 8 0 R >>"},
        {8, test::StreamBody("", text("Page three"))},
        {9, "<< /Type /Page /Parent 2 0 R /Contents [10 0 R 11 0 R 12 0 R] >>"},
        {10, test::StreamBody("", "q 1 0 0 1 0 0 cm")},
        {11, test::StreamBody("", text("Lost two"))},
        {12, test::StreamBody("", "Q")},
        {13, test::StreamBody("", "500 0 d0 0 0 m 400 700 l f")},   // a Type 3 glyph
        {14, test::StreamBody("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap endcmap")},
        {20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    };
    std::string pdf = test::PdfOfObjects(objects);
    for (const char* lost : {"5 0 obj", "9 0 obj"}) {
        const std::size_t at = pdf.find(lost);
        pdf = Blank(pdf, at, pdf.find("endobj", at) + 6);
    }
    SalvageRun run(pdf);
    ASSERT_TRUE(run.outcome.written);
    EXPECT_EQ(run.outcome.madePages, 2u);
    EXPECT_EQ(run.Said(), (std::vector<std::pair<std::string, std::uint32_t>>{
                              {"page-made", 23}, {"page-made", 26}, {"font-substituted", 24}}));
    EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << test::Output("qpdf --check " + run.salvage);
    EXPECT_EQ(test::Output("qpdf --show-npages " + run.salvage), "4\n");
    // Each made page after the surviving page of the largest number below its
    // first stream: the order the writer left them in.
    EXPECT_EQ(test::Output("pdftotext -q " + run.salvage + " -"), "Page one\n\n\fLost one\n\n\fPage three\n\n\fLost two\n\n\f");
}

// A file none of whose page objects survived (they lay in an object stream
// the damage took, or past a cut) has no rebuild: the rebuild fails as "No
// data found" and publishes nothing. Kept open, its pageless rebuild is the
// base of a salvage whose pages are made of the content streams that did
// survive, under a new root; the pageless file's temporary name is gone.
TEST(Salvage, AFileWhosePageObjectsAllWereLostGetsThemMadeOfItsContentStreams)
{
    auto text = [](const std::string& words) { return "BT /F1 24 Tf 20 50 Td (" + words + ") Tj ET"; };
    const std::string pdf = test::PdfOfObjects({
        {4, test::StreamBody("", text("Lost one"))},
        {6, test::StreamBody("/Filter /FlateDecode", test::Deflate(text("Lost two")))},
        {20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    });
    for (const bool keep : {false, true}) {
        test::EngineRun run;
        test::WriteFile(run.source, pdf);
        run.parser->m_keepPageless = keep;
        run.Run();
        EXPECT_FALSE(run.result);
        EXPECT_EQ(run.failure, RebuildFailure::NoData);
        EXPECT_EQ(test::Entries(run.dir.Path()), std::vector<std::string>{"source.pdf"}) << "nothing published";
        ASSERT_EQ(run.parser->Rebuilt() != nullptr, keep);
        if (!keep)
            continue;
        const std::string salvage = run.dir / "salvage.pdf";
        const SalvageOutcome outcome = WriteSalvage(*run.parser->Rebuilt(), salvage, run.source);
        run.DestroyParser();
        ASSERT_TRUE(outcome.written);
        EXPECT_EQ(outcome.madePages, 2u);
        EXPECT_EQ(test::ExitCode("qpdf --check " + salvage), 0) << test::Output("qpdf --check " + salvage);
        EXPECT_EQ(test::Output("pdftotext -q " + salvage + " -"), "Lost one\n\n\fLost two\n\n\f");
        EXPECT_EQ(test::Entries(run.dir.Path()), (std::vector<std::string>{"salvage.pdf", "source.pdf"}));
    }
}

// In a tree of several levels the made page joins the node of its neighbour,
// and that node and every one above it count it.
// Where text lines start, as a page's operators place them, moved by what
// "cm" translates, "q" and "Q" keeping it.
TEST(TextLineStarts, TdTmAndTheTranslationsPlaceEachLine)
{
    using Points = std::vector<std::pair<double, double>>;
    const struct {
        const char* content;
        Points starts;
    } cases[] = {
        {"BT /F1 10 Tf 72 720 Td (a) Tj 0 -12 Td (b) Tj ET", {{72, 720}, {72, 708}}},
        {"BT 1 0 0 1 100 50 Tm (a) Tj 10 5 TD (b) Tj ET", {{100, 50}, {110, 55}}},
        {"q 1 0 0 1 30 40 cm BT 5 5 Td (a) Tj ET Q BT 5 5 Td (b) Tj ET", {{35, 45}, {5, 5}}},
        {"BT [(no) -250 (move)] TJ ET 0 0 10 10 re f", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextLineStarts(c.content), c.starts) << c.content;
}

// A lost page size told from where the pages' text stands: as far above the
// foot as below the head, a page number at the foot in the middle.
TEST(PageSizeFromText, TheStandardSizeTheTextFits)
{
    using Page = std::vector<std::pair<double, double>>;
    auto pages = [](Page page, int count) { return std::vector<Page>(static_cast<std::size_t>(count), page); };
    const struct {
        const char* what;
        std::vector<Page> pages;
        std::optional<std::string> size;
    } cases[] = {
        {"groff on A4: lines from 794 down to 50, its page number at the right",
         pages({{72, 794}, {72, 400}, {540, 50}}, 5), "[0 0 595 842]"},
        {"TeX on letter: lines from 648 down to 102, its page number centred",
         pages({{91, 648}, {91, 400}, {304, 102}}, 5), "[0 0 612 792]"},
        {"B5: its page number centred at 247", pages({{60, 600}, {60, 300}, {247, 98}}, 3), "[0 0 499 709]"},
        {"two lines a page tell nothing", pages({{72, 720}, {300, 72}}, 4), std::nullopt},
        {"text no standard size fits", pages({{10, 1500}, {10, 700}, {600, 30}}, 3), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageSizeFromText(c.pages), c.size) << c.what;
}

// Pages made when every page object was lost take the size their text
// suggests: letter, for lines set from an inch below a letter page's head to
// a centred page number an inch above its foot.
// A blank page's lost content (a Flate stream of nothing, here the slash of
// its first key taken by a flip), and one whose damage took all it painted,
// are pages too, among pages made of lost content, so the pages after them
// keep their places; an orphan blank stream beside pages that all survive
// tells of no lost page.
TEST(Salvage, ABlankPageAmongLostPagesKeepsItsPlace)
{
    auto text = [](const std::string& words) { return "BT /F1 24 Tf 20 50 Td (" + words + ") Tj ET"; };
    const std::string nothing = test::Deflate("");
    const std::string pdf = test::PdfOfObjects({
        {4, test::StreamBody("", text("Page one"))},
        {6, "<< zFilter /FlateDecode /Length " + std::to_string(nothing.size()) + " >>\nstream\n" + nothing +
                "\nendstream"},
        {8, test::StreamBody("/Filter /FlateDecode", test::Deflate(text("Page three")))},
        {20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    });
    const PagelessSalvage blank(pdf);
    ASSERT_TRUE(blank.outcome.written);
    EXPECT_EQ(blank.outcome.madePages, 3u);
    EXPECT_EQ(test::Output("pdftotext -q " + blank.salvage + " -"), "Page one\n\n\f\fPage three\n\n\f");

    // A lost page whose damage took all it painted keeps its place too.
    std::string lines;
    for (int line = 0; line < 200; ++line)
        lines += "BT /F1 24 Tf 20 " + std::to_string(50 + line) + " Td ET\n";
    std::string spoiled = test::Deflate(lines + text("Painted only here"));
    spoiled.resize(spoiled.size() / 3);   // inflates to some of the moves, none of the painting
    const PagelessSalvage damaged(test::PdfOfObjects({
        {4, test::StreamBody("", text("Page one"))},
        {6, test::StreamBody("/Filter /FlateDecode", spoiled)},
        {8, test::StreamBody("", text("Page three"))},
        {20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    }));
    EXPECT_EQ(damaged.outcome.madePages, 3u);
    EXPECT_EQ(test::Output("pdftotext -q " + damaged.salvage + " -"), "Page one\n\n\f\fPage three\n\n\f");

    SalvageRun survived(test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 20 0 R >> >> /Contents 4 0 R >>"},
        {4, test::StreamBody("", text("Page one"))},
        {6, test::StreamBody("/Filter /FlateDecode", test::Deflate(""))},
        {20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    }));
    EXPECT_FALSE(survived.outcome.written);
    EXPECT_EQ(survived.outcome.madePages, 0u);
}

TEST(Salvage, MadePagesTakeTheSizeTheirTextSuggests)
{
    auto page = [](const std::string& words) {
        return "BT /F1 10 Tf 72 720 Td (" + words + ") Tj 0 -300 Td (middle) Tj 229 -348 Td (1) Tj ET";
    };
    const std::string pdf = test::PdfOfObjects({
        {4, test::StreamBody("", page("Lost one"))},
        {6, test::StreamBody("", page("Lost two"))},
        {20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    });
    const PagelessSalvage made(pdf);
    ASSERT_TRUE(made.outcome.written);
    EXPECT_NE(test::Output("pdfinfo " + made.salvage).find("612 x 792 pts (letter)"), std::string::npos)
        << test::Output("pdfinfo " + made.salvage);
}

TEST(Salvage, AMadePageJoinsItsNeighboursNodeAndEveryNodeAboveCountsIt)
{
    std::map<int, std::size_t> at;
    const std::string sound = test::SoundPdf(6, &at);   // pages 10 to 20: three under node 3, three under node 4
    std::string damaged = sound.substr(0, sound.rfind("xref"));
    for (int lost : {12, 16})   // page 2's and page 4's objects: their content streams 13 and 17 stay
        damaged = Blank(damaged, at[lost], at[lost + 1]);
    SalvageRun run(damaged);
    ASSERT_TRUE(run.outcome.written);
    EXPECT_EQ(run.outcome.madePages, 2u);
    EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << test::Output("qpdf --check " + run.salvage);
    EXPECT_EQ(test::Output("qpdf --show-npages " + run.salvage), "6\n");
    EXPECT_EQ(test::Output("pdftotext -q " + run.salvage + " -"),
              "Page 1\n\n\fPage 2\n\n\fPage 3\n\n\fPage 4\n\n\fPage 5\n\n\fPage 6\n\n\f");
    // poppler takes the page count from the root's /Count.
    const std::string info = test::Output("pdfinfo " + run.salvage);
    ASSERT_NE(info.find("Pages:"), std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(info.find("Pages:") + 6)), 6) << info;
}

// Content streams no page names that are decompression bombs: a few hundred
// bytes each, 15 MiB decoded. The salvage decodes within one budget for all of
// them (it used to decode every one in full, several times, for minutes), says
// so, and is still written.
TEST(Salvage, OrphanDecompressionBombsCostOneBudgetNotEachTheirOwn)
{
    const std::string bomb = test::Deflate(test::Deflate(std::string(15u << 20, ' ')));
    ASSERT_LT(bomb.size(), 2000u);
    std::map<int, std::string> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 20 0 R >> >> /Contents 4 0 R >>"},
        {4, test::StreamBody("", "BT /F1 24 Tf 20 50 Td (Page one) Tj ET")},
    };
    for (int number = 100; number < 300; ++number)
        objects[number] = test::StreamBody("/Filter [/FlateDecode /FlateDecode]", bomb);
    SalvageRun run(test::PdfOfObjects(objects));
    ASSERT_TRUE(run.outcome.written);
    EXPECT_EQ(run.outcome.madePages, 0u);
    const auto said = run.Said();
    EXPECT_NE(std::find(said.begin(), said.end(), std::pair<std::string, std::uint32_t>{"salvage-decode-budget", 0}),
              said.end());
    EXPECT_EQ(test::Output("pdftotext -q " + run.salvage + " -"), "Page one\n\n\f");

    // Bombs as 200 pages' content, told sound or not side by side on four
    // threads: the same one budget, the same salvage as on one thread.
    std::map<int, std::string> pages = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    };
    std::string kids;
    for (int number = 100; number < 300; ++number) {
        pages[number] = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 20 0 R >> >> /Contents " +
                        std::to_string(number + 200) + " 0 R >>";
        pages[number + 200] = test::StreamBody("/Filter [/FlateDecode /FlateDecode]", bomb);
        kids += std::to_string(number) + " 0 R ";
    }
    pages[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 200 /MediaBox [0 0 300 100] >>";
    SalvageRun one(test::PdfOfObjects(pages), 1);
    SalvageRun four(test::PdfOfObjects(pages), 4);
    const auto saidOfFour = four.Said();
    EXPECT_NE(std::find(saidOfFour.begin(), saidOfFour.end(),
                        std::pair<std::string, std::uint32_t>{"salvage-decode-budget", 0}),
              saidOfFour.end());
    EXPECT_EQ(saidOfFour, one.Said());
    EXPECT_EQ(four.outcome.written, one.outcome.written);
}

// The update may grow to 64 MiB and four times the rebuild; a salvage that
// would pass that is given up whole, and leaves nothing.
TEST(Salvage, AnUpdatePastItsBudgetIsGivenUpAndLeavesNothing)
{
    // Five pages, each a stream that decodes to 15 MiB of lines before its
    // damage: each would be written again, plain, at its whole size.
    std::string lines;
    while (lines.size() < (15u << 20))
        lines += "0 0 m 10 10 l S\n";
    std::string packed = test::Deflate(lines);
    for (std::size_t at = packed.size() - 40; at < packed.size() - 30; ++at)
        packed[at] = static_cast<char>(packed[at] ^ 0x5A);
    std::map<int, std::string> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
    std::string kids;
    for (int page = 0; page < 5; ++page) {
        objects[10 + 2 * page] = "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(11 + 2 * page) + " 0 R >>";
        objects[11 + 2 * page] = test::StreamBody("/Filter /FlateDecode", packed);
        kids += std::to_string(10 + 2 * page) + " 0 R ";
    }
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 5 /MediaBox [0 0 300 100] >>";
    SalvageRun run(test::PdfOfObjects(objects));
    EXPECT_TRUE(run.outcome.overBudget);
    EXPECT_FALSE(run.outcome.written);
    EXPECT_FALSE(test::Exists(run.salvage));
    EXPECT_EQ(test::Entries(run.rebuild.dir.Path()), (std::vector<std::string>{"source.pdf", "target.pdf"}))
        << "no temporary file left";
}

// The rebuild's objects held in memory, as the plan reads them: no file.
using test::ObjectsInMemory;

// One decision as a test expects it: its object's number and kind, a part of
// its body, and the codes said of it (each of its own object).
struct ExpectedDecision {
    std::uint32_t number;
    SalvageDecisionKind kind;
    const char* holds;
    std::vector<DiagnosticCode> said;
};

template <std::size_t N>
void ExpectDecisions(const SalvageDecisions& decided, const ExpectedDecision (&expected)[N])
{
    ASSERT_EQ(decided.decisions.size(), N);
    for (std::size_t i = 0; i < N; ++i) {
        const SalvageDecision& decision = decided.decisions[i];
        SCOPED_TRACE(expected[i].holds);
        EXPECT_EQ(decision.object.number, expected[i].number);
        EXPECT_EQ(decision.kind, expected[i].kind);
        EXPECT_NE(decision.object.body.find(expected[i].holds), std::string::npos) << decision.object.body;
        std::vector<DiagnosticCode> said;
        for (const Diagnostic& diagnostic : decision.said) {
            said.push_back(diagnostic.code);
            EXPECT_EQ(diagnostic.object, expected[i].number);
        }
        EXPECT_EQ(said, expected[i].said);
    }
}

// The plan decides each object of the update, and what is said of it, from
// the rebuild's objects alone: a page that lost its /Parent is written again
// naming its node, a lost font and a lost image get their stand-ins, and a
// content stream that stops decoding part-way is written up to the damage.
TEST(PlanSalvage, DecidesEachObjectAndWhatIsSaidOfItWithoutAFile)
{
    const std::string content = "BT /F1 12 Tf 20 50 Td (Kept) Tj ET\n/X1 Do\n" + std::string(400, ' ') + "q Q\n";
    std::string damaged = test::Deflate(content);
    for (std::size_t at = damaged.size() - 12; at < damaged.size() - 6; ++at)
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    const ObjectsInMemory rebuild({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 /MediaBox [0 0 300 100] "
            "/Resources << /Font << /F1 5 0 R >> /XObject << /X1 6 0 R >> >> >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"},
        {4, test::StreamBody("/Filter /FlateDecode", damaged)},
        {8, "<< /Type /Page /Contents 4 0 R >>"},
    });
    const SalvageDecisions decided = PlanSalvage(rebuild, 1000, "", nullptr, nullptr);
    ASSERT_TRUE(decided.complete);
    // In the order decided, pages first, then substitutes; each with what is said of it.
    const ExpectedDecision expected[] = {
        {4, SalvageDecisionKind::ContentRepaired, "(Kept) Tj", {DiagnosticCode::ContentRepaired}},
        {8, SalvageDecisionKind::PageWrittenAgain, "/Parent 2 0 R", {DiagnosticCode::ParentNamed}},
        {5, SalvageDecisionKind::FontSubstitute, "/Type /Font", {DiagnosticCode::FontSubstituted}},
        {6, SalvageDecisionKind::ResourceSubstitute, "/Subtype /Form", {DiagnosticCode::ResourceSubstituted}},
    };
    ExpectDecisions(decided, expected);
    EXPECT_EQ(decided.decisions[0].object.body.find("/Filter"), std::string::npos) << "written plain";
    EXPECT_EQ(decided.Said().size(), 4u);
}

// The decisions past a page's own: resources made for fonts its content sets,
// a page made of a content stream no page names and its node written again
// with it (the node's flipped key said of it), an object a wrong /Length
// spoiled written as read, and the one font that stands in for those lost.
TEST(PlanSalvage, MadePagesMadeResourcesAndMendedObjectsAreDecisionsOfTheirOwn)
{
    const ObjectsInMemory rebuild({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kidz [3 0 R] /Count 1 /MediaBox [0 0 300 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"},
        {4, "<< /Length 3 >>\nstream\nBT /F2 9 Tf (A) Tj ET\nendstream"},
        {5, test::StreamBody("", "0 0 10 10 re f")},
    });
    const SalvageDecisions decided = PlanSalvage(rebuild, 1000, "", nullptr, nullptr);
    ASSERT_TRUE(decided.complete);
    EXPECT_EQ(decided.madePages, 1u);
    // Fresh numbers from 6 on: the substitute font, the resources naming it, the page made.
    const ExpectedDecision expected[] = {
        {7, SalvageDecisionKind::ResourcesMade, "/Font << /F2 6 0 R >>", {}},
        {3, SalvageDecisionKind::PageWrittenAgain, "/Resources 7 0 R", {}},
        {8, SalvageDecisionKind::PageMade, "/Parent 2 0 R /MediaBox [0 0 300 100] /Contents [5 0 R ]",
         {DiagnosticCode::PageMade}},
        {2, SalvageDecisionKind::NodeWrittenAgain, "/Kids [ 3 0 R 8 0 R ] /Count 2", {DiagnosticCode::KeyMended}},
        {4, SalvageDecisionKind::ObjectMended, "/Length 21 ", {DiagnosticCode::LengthMended}},
        {6, SalvageDecisionKind::FontSubstitute, "/BaseFont /Times-Roman", {DiagnosticCode::FontSubstituted}},
    };
    ExpectDecisions(decided, expected);
}

TEST(EndAfterLastOperator, KeepsWhatReadsAsContentAndClosesWhatItOpened)
{
    const struct {
        const char* what;
        std::string content;
        std::string kept;
    } cases[] = {
        {"cut in a string", "BT /F1 12 Tf 20 80 Td (One) Tj 0 -15 Td (Tw", "BT /F1 12 Tf 20 80 Td (One) Tj 0 -15 Td\nET"},
        {"a word no content holds", "q 1 0 0 1 5 5 cm 0 0 m 9 9 l S xqzv 1 1 m S Q", "q 1 0 0 1 5 5 cm 0 0 m 9 9 l S\nQ"},
        {"bytes past ASCII", "q 0 0 10 10 re f 0 0 5 \x93\xfe re f Q", "q 0 0 10 10 re f\nQ"},
        {"states nested", "q q BT (a) Tj ET Q 2 w", "q q BT (a) Tj ET Q 2 w\nQ"},
        {"an inline image", "q BI /W 1 /H 1 /BPC 8 /CS /G ID \xff\x01 EI Q x!", "q BI /W 1 /H 1 /BPC 8 /CS /G ID \xff\x01 EI Q"},
        {"unknown operators inside BX ... EX", "BX 1 foo EX 0 g", "BX 1 foo EX 0 g"},
        {"whole", "0 0 m 5 5 l S", "0 0 m 5 5 l S"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndAfterLastOperator(c.content), c.kept) << c.what;
}

// Many pages without resources sharing one content stream that sets many font
// names: the names are collected once, and the pages share one resource
// dictionary, so the salvage grows with the pages, not pages times names.
TEST(Salvage, PagesThatSetTheSameFontsShareOneResourceDictionary)
{
    std::string content;
    for (int font = 0; font < 400; ++font)
        content += "BT /F" + std::to_string(font) + " 12 Tf 20 50 Td (Hello) Tj ET\n";
    std::map<int, std::string> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {3, test::StreamBody("", content)}};
    std::string kids;
    for (int page = 0; page < 300; ++page) {
        objects[10 + page] = "<< /Type /Page /Parent 2 0 R /Contents 3 0 R >>";
        kids += std::to_string(10 + page) + " 0 R ";
    }
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 300 /MediaBox [0 0 200 100] >>";
    const std::string pdf = test::PdfOfObjects(objects);
    SalvageRun run(pdf.substr(0, pdf.rfind("\nxref") + 1));
    ASSERT_TRUE(run.outcome.written);
    const std::string salvaged = test::ReadFile(run.salvage);
    std::size_t dictionaries = 0;
    for (std::size_t at = salvaged.find("/Font <<"); at != std::string::npos; at = salvaged.find("/Font <<", at + 1))
        ++dictionaries;
    EXPECT_EQ(dictionaries, 1u);
    EXPECT_LT(salvaged.size(), 3 * test::ReadFile(run.rebuild.target).size());
    EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << test::Output("qpdf --check " + run.salvage);
    EXPECT_NE(test::Output("pdftotext -q -l 1 " + run.salvage + " -").find("Hello"), std::string::npos);
}

TEST(Salvage, ALostFontIsReplacedByTheStandardFontItsSurvivingDescriptorSuggests)
{
    struct Case {
        const char* fontName;
        const char* standard;
    } cases[] = {{"/ABCDEF+CourierNewPS-BoldMT", "/Courier-Bold"}, {"/Arial-ItalicMT", "/Helvetica-Oblique"},
                 {"/Garamond-Bold", "/Times-Bold"},                {"/LMRoman10-Regular", "/Times-Roman"}};
    for (const Case& c : cases) {
        // Font 5 is lost; its descriptor, object 6, survives right after it.
        const std::string pdf = test::PdfOfObjects({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>"},
            {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"},
            {4, test::StreamBody("", "BT /F1 12 Tf 20 50 Td (Hello) Tj ET")},
            {6, "<< /Type /FontDescriptor /FontName " + std::string(c.fontName) + " /Flags 32 >>"},
        });
        SalvageRun run(pdf.substr(0, pdf.rfind("\nxref") + 1));
        ASSERT_TRUE(run.outcome.written) << c.fontName;
        EXPECT_NE(test::ReadFile(run.salvage).find("/BaseFont " + std::string(c.standard) + " "), std::string::npos)
            << c.fontName;
    }
}

// Text as a composite font's two-byte codes: each character's code less shift.
std::string ShiftedHex(const std::string& text, int shift)
{
    std::string hex = "<";
    for (unsigned char c : text) {
        char code[8];
        std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c - shift));
        hex += code;
    }
    return hex + ">";
}

std::map<std::uint16_t, std::size_t> CodesOf(const std::string& text, int shift)
{
    std::map<std::uint16_t, std::size_t> counts;
    for (unsigned char c : text)
        ++counts[static_cast<std::uint16_t>(c - shift)];
    return counts;
}

// A lost composite font's glyph numbers read as text when one shift makes
// them likely letters, far likelier than any other shift does.
TEST(ShiftedTextToUnicode, ReadsGlyphNumbersOneShiftMakesText)
{
    const std::string english = "This package is mainly a Lua module to be used by the format and the engine.";
    const std::string german = "Die Silbentrennung wird beim Laden des Formats aus den Mustern erzeugt und bereitgestellt.";
    std::map<std::uint16_t, std::size_t> scattered;   // codes in the order they were first used, as subsets number them
    std::map<char, std::uint16_t> firstUse;
    for (char c : english)
        ++scattered[firstUse.try_emplace(c, static_cast<std::uint16_t>(firstUse.size() + 1)).first->second];
    const struct {
        const char* what;
        std::map<std::uint16_t, std::size_t> counts;
        const char* spaceAndE;   // the CMap's lines for the space and the "e"; none: no CMap
    } cases[] = {
        {"the standard order (space at 3)", CodesOf(english, 29), "<0003> <0020>|<0048> <0065>"},
        {"another shift", CodesOf(german, 31), "<0001> <0020>|<0046> <0065>"},
        {"too short", CodesOf("Lua module", 29), nullptr},
        {"numbered as first used", scattered, nullptr},
        {"digits and marks", CodesOf("2013/05/16 v1.6, 2021/03/01 v1.7; 2024-12-31 (3.2.1) 123456789012", 29),
         nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> cmap = ShiftedTextToUnicode(c.counts);
        ASSERT_EQ(cmap.has_value(), c.spaceAndE != nullptr) << c.what;
        if (!cmap)
            continue;
        const std::string lines = c.spaceAndE;
        EXPECT_NE(cmap->find("beginbfchar\n" + lines.substr(0, 13) + "\n"), std::string::npos) << c.what << *cmap;
        EXPECT_NE(cmap->find("\n" + lines.substr(14) + "\n"), std::string::npos) << c.what << *cmap;
    }
}

// A page whose composite font the damage took, its text shown as glyph
// numbers of a font whose glyphs stand in the standard order: the substitute
// is a composite standard font whose text mapping gives the words back.
TEST(Salvage, ALostCompositeFontsTextReadsBackFromItsGlyphNumbers)
{
    const std::string line1 = "This package is mainly a Lua module to be used by the format.";
    const std::string line2 = "It makes use of a file whose format is described below.";
    const std::string content = "BT /F1 12 Tf 20 80 Td [" + ShiftedHex(line1, 29) + "] TJ 0 -20 Td " +
                                ShiftedHex(line2, 29) + " Tj ET";
    const std::string pdf = test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 500 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"},
        {4, test::StreamBody("", content)},
    });
    SalvageRun run(pdf);
    ASSERT_TRUE(run.outcome.written);
    EXPECT_EQ(run.Said(), (std::vector<std::pair<std::string, std::uint32_t>>{{"font-substituted", 5}}));
    const std::string salvaged = test::ReadFile(run.salvage);
    EXPECT_NE(salvaged.find("5 0 obj\n<< /Type /Font /Subtype /Type0 /BaseFont /Times-Roman /Encoding /Identity-H"),
              std::string::npos)
        << salvaged;
    EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << test::Output("qpdf --check " + run.salvage);
    const std::string words = test::Output("pdftotext -q " + run.salvage + " -");
    EXPECT_NE(words.find("This package is mainly a Lua module"), std::string::npos) << words;
    EXPECT_NE(words.find("described below."), std::string::npos) << words;
    EXPECT_NE(test::Output("mutool draw -F txt " + run.salvage + " 2>/dev/null").find("Lua module"), std::string::npos);

    // Shown as literal strings, the codes are one byte each: the plain substitute stays.
    SalvageRun literal(test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 500 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"},
        {4, test::StreamBody("", "BT /F1 12 Tf 20 80 Td (" + line1 + ") Tj ET")},
    }));
    EXPECT_NE(test::ReadFile(literal.salvage).find("/Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding"),
              std::string::npos);
}

TEST(Salvage, ALostColourSpaceTakesTheComponentsItsColoursHave)
{
    struct Case {
        const char* content;
        const char* space;
    } cases[] = {{"/CS0 cs 0.5 sc 0 0 10 10 re f", "/DeviceGray"},
                 {"/CS0 CS 0 0.2 0.4 1 SC 0 0 10 10 re S", "/DeviceCMYK"},
                 {"/CS0 cs 0.1 0.2 0.3 scn 0 0 10 10 re f", "/DeviceRGB"},
                 {"0 0 10 10 re f", "/DeviceRGB"}};   // never used: RGB
    for (const Case& c : cases) {
        const std::string pdf = test::PdfOfObjects({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>"},
            {3, "<< /Type /Page /Parent 2 0 R /Resources << /ColorSpace << /CS0 9 0 R >> >> /Contents 4 0 R >>"},
            {4, test::StreamBody("", c.content)},
        });
        SalvageRun run(pdf.substr(0, pdf.rfind("\nxref") + 1));
        ASSERT_TRUE(run.outcome.written) << c.content;
        EXPECT_NE(test::ReadFile(run.salvage).find("9 0 obj\n" + std::string(c.space) + "\nendobj"), std::string::npos)
            << c.content;
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << c.content;
    }
}

// Pages that share their resources share the lost colour space too: the last
// page whose content uses it gives it its components.
TEST(Salvage, ALostColourSpaceSharedByPagesTakesTheComponentsOfEachPagesColours)
{
    const std::string resources = "/Resources << /ColorSpace << /CS0 9 0 R >> >>";
    const std::string pdf = test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 200 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R " + resources + " /Contents 4 0 R >>"},
        {4, test::StreamBody("", "0 0 10 10 re f")},
        {5, "<< /Type /Page /Parent 2 0 R " + resources + " /Contents 6 0 R >>"},
        {6, test::StreamBody("", "/CS0 cs 0.5 sc 0 0 10 10 re f")},
    });
    SalvageRun run(pdf.substr(0, pdf.rfind("\nxref") + 1));
    ASSERT_TRUE(run.outcome.written);
    EXPECT_NE(test::ReadFile(run.salvage).find("9 0 obj\n/DeviceGray\nendobj"), std::string::npos);
}

TEST(Salvage, AMissingImageBecomesAGrayBoxWhereItWas)
{
    const std::string content = "q 100 0 0 50 10 10 cm /Im1 Do Q";
    const std::string pdf = test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Im1 9 0 R >> /ExtGState << /G 8 0 R >> >> "
            "/Contents 4 0 R >>"},
        {4, test::StreamBody("", content)},
    });
    SalvageRun run(pdf.substr(0, pdf.rfind("\nxref") + 1));
    ASSERT_TRUE(run.outcome.written);
    EXPECT_EQ(run.outcome.substitutes, 2u) << "the image and the graphics state";
    const std::string salvaged = test::ReadFile(run.salvage);
    EXPECT_NE(salvaged.find("9 0 obj\n<< /Type /XObject /Subtype /Form /BBox [0 0 1 1]"), std::string::npos);
    EXPECT_NE(salvaged.find("8 0 obj\n<< >>"), std::string::npos);
    EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << test::Output("qpdf --check " + run.salvage);
}

// Flipped bytes in dictionaries: the key of a page's resources, the R of its
// content's reference and a digit of the content's /Length. The rebuild copies
// them as they are and readers draw nothing; the salvage reads them as they
// were, and says so.
TEST(Salvage, FlippedBytesInAPageAndItsStreamAreReadAsTheyWere)
{
    const std::string content = "BT /F1 24 Tf 20 50 Td (Still here) Tj ET";
    const std::string pdf = test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Resourcec << /Font << /F1 5 0 R >> >> /Contents 4 0 Q >>"},
        {4, "<< /Length 1294 >>\nstream\n" + content + "\nendstream"},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    });
    SalvageRun run(pdf);
    ASSERT_TRUE(run.outcome.written);
    EXPECT_EQ(run.Said(), (std::vector<std::pair<std::string, std::uint32_t>>{
                              {"reference-mended", 3}, {"key-mended", 3}, {"length-mended", 4}}));
    EXPECT_EQ(test::Output("pdftotext -q " + run.rebuild.target + " -").find("Still here"), std::string::npos);
    EXPECT_EQ(test::Output("pdftotext -q " + run.salvage + " -"), "Still here\n\n\f");
    EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << test::Output("qpdf --check " + run.salvage);
}

// The slash of a name flipped to another byte (the first key of a dictionary,
// as a flip at "N 0 obj << /" takes it): the page's type and its content
// stream's filter read again, and the page draws its words.
TEST(Salvage, NamesWhoseSlashAFlipTookAreReadAsTheyWere)
{
    const std::string content = test::Deflate("BT /F1 24 Tf 20 50 Td (Still here) Tj ET");
    const std::string pdf = test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 100] >>"},
        {3, "<< zType /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"},
        {4, "<< zFilter /FlateDecode /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                "\nendstream"},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 6 0 R >>"},
        // Read by readers alone, never by the salvage's walk: mended all the same.
        {6, "<< zType /FontDescriptor /FontName /Helvetica /Flags 32 /ItalicAngle 0 /Ascent 718 /Descent -207 "
            "/CapHeight 718 /StemV 88 /FontBBox [-166 -225 1000 931] >>"},
    });
    SalvageRun run(pdf);
    ASSERT_TRUE(run.outcome.written);
    EXPECT_EQ(run.Said(), (std::vector<std::pair<std::string, std::uint32_t>>{
                              {"key-mended", 3}, {"key-mended", 4}, {"key-mended", 6}}));
    const std::string update = test::ReadFile(run.salvage).substr(test::ReadFile(run.rebuild.target).size());
    EXPECT_NE(update.find("<< /Type /FontDescriptor /FontName /Helvetica"), std::string::npos) << update;
    EXPECT_EQ(test::Output("pdftotext -q " + run.salvage + " -"), "Still here\n\n\f");
    EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << test::Output("qpdf --check " + run.salvage);
}

// An encrypted file the empty password opens gets its salvage too, its update
// encrypted as the rebuild is: a lost font and a lost form stand in, and a
// content stream damaged part-way is written up to the damage, readable by
// readers that decrypt it with the file's key.
TEST(Salvage, AnEncryptedRebuildGetsAnUpdateEncryptedAsItIs)
{
    std::string content;
    for (int line = 1; line <= 60; ++line)
        content += "q BT /F1 10 Tf 20 " + std::to_string(800 - 12 * line) + " Td (Line " + std::to_string(line) +
                   ") Tj ET Q\n";
    content += "q 100 0 0 50 10 10 cm /X1 Do Q\n";
    const std::string flipped = test::FlippedMidway(test::Deflate(content));
    // A form of its own words whose Flate data one byte spoiled: put back, and sealed again.
    std::string words7;
    for (int line = 1; line <= 40; ++line)
        words7 += "BT /F1 8 Tf 10 " + std::to_string(10 * line) + " Td (Form line " + std::to_string(line) + ") Tj ET\n";
    std::string packed7 = test::Deflate(words7);
    for (std::size_t at = packed7.size() / 2;; ++at) {
        std::string hit = packed7;
        hit[at] = static_cast<char>(hit[at] ^ 0x21);
        InflateDamage damage;
        if (!Inflate(hit, 1u << 20, &damage) || damage.cut) {
            packed7 = hit;
            break;
        }
    }
    test::TempDir dir;
    test::WriteFile(dir / "plain.pdf",
                    test::PdfOfObjects({
                        {1, "<< /Type /Catalog /Pages 2 0 R /Lang (en-GB) >>"},
                        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 800] >>"},
                        {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> /XObject << /X1 6 0 R "
                            "/X2 7 0 R >> >> /Contents [4 0 R 8 0 R] >>"},
                        {4, test::StreamBody("/Filter /FlateDecode", flipped)},
                        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                        {6, test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "0 0 1 1 re f")},
                        {7, test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 300 800] /Resources << /Font << "
                                             "/F1 5 0 R >> >> /Filter /FlateDecode",
                                             packed7)},
                        {8, test::StreamBody("", "/X2 Do")},
                    }));
    // The font and the form lost from the encrypted file: their dictionaries
    // are names only, readable without the key.
    auto lose = [](std::string pdf, const std::string& inside) {
        const std::size_t at = pdf.find(inside);
        const std::size_t from = pdf.rfind(" obj", at), to = pdf.find("endobj", at) + 6;
        return Blank(pdf, pdf.rfind('\n', from) + 1, to);
    };
    for (const std::string encryption : {"40", "128 --use-aes=n", "128 --use-aes=y", "256"}) {
        const std::string encrypted = dir / "encrypted.pdf";
        ASSERT_EQ(test::ExitCode("qpdf --allow-weak-crypto --decode-level=none --encrypt '' owner " + encryption +
                                 " -- --object-streams=disable " + dir / "plain.pdf " + encrypted),
                  0)
            << encryption;
        SalvageRun run(lose(lose(test::ReadFile(encrypted), "/BaseFont /Helvetica"), "/Subtype /Form"));
        ASSERT_TRUE(run.outcome.written) << encryption;
        std::vector<std::string> codes;
        for (const auto& [code, object] : run.Said())
            codes.push_back(code);
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (std::vector<std::string>{"content-repaired", "font-substituted", "resource-substituted",
                                                   "stream-restored"}))
            << encryption;
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.salvage), 0) << encryption << test::Output("qpdf --check " + run.salvage);
        EXPECT_NE(test::Output("qpdf --show-encryption " + run.salvage).find("User password = "), std::string::npos)
            << encryption << ": still encrypted, and the empty password opens it";
        const std::string words = test::Output("pdftotext -q " + run.salvage + " -");
        EXPECT_NE(words.find("Line 1\n"), std::string::npos) << encryption << words;
        EXPECT_NE(words.find("Line 20"), std::string::npos) << encryption << words;
        EXPECT_NE(words.find("Form line 40"), std::string::npos) << encryption << ": the restored form, whole" << words;
        const std::string decrypted = test::Output("qpdf --qdf --object-streams=disable --decrypt " + run.salvage + " -");
        EXPECT_NE(decrypted.find("0.85 g 0 0 1 1 re f"), std::string::npos) << encryption << ": the gray box's data";
        EXPECT_NE(decrypted.find("/Lang (en-GB)"), std::string::npos) << encryption << ": the catalog's string";
    }
}

}  // namespace
}  // namespace mendarix
