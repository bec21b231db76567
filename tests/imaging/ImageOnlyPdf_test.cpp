/*
 * Checks the PDF that DClgAximage writes from page images, down to single bytes where the layout
 * is fixed. ScriptedControl acts as the image component: a page's file name is its index in a list
 * that sets its size, depth, JPEG length and failures, so offsets can be worked out by hand.
 * Written runs one whole write in a temporary directory and keeps the file for the checks. The
 * date and offset helpers are tested on their own at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "engine/StandardSecurity.h"
#include "imaging/DClgAximage.h"
#include "PdfFixtures.h"
#include "TestSupport.h"

namespace mendarix {
namespace {

// An image component whose pages and JPEG sizes the test decides.
class ScriptedControl : public IImageControl {
public:
    struct Image {
        int width, height, bits;
        std::size_t jpegSize;
        bool loads = true;
        int failAtSizeQuery = 0;   // throw on this Width() call for this image (1-based); 0 = never
    };
    explicit ScriptedControl(std::vector<Image> images) : m_images(std::move(images)) {}

    void Refresh() override {}
    int TypeCode(const std::string& name) override { return name == "png" ? 1 : 2; }
    int Load(const std::string& path, int) override
    {
        // at() throws for an index outside the list. m_current is set even when the load is
        // refused, and the width queries restart at 0, so failAtSizeQuery counts from this load.
        m_current = &m_images.at(static_cast<std::size_t>(std::atoi(path.c_str())));
        m_widthQueries = 0;
        return m_current->loads ? 1 : 0;
    }
    void SetQuality(int) override {}
    int BitsPerPixel() override { return m_current->bits; }
    int Save(const std::string& path, int) override
    {
        test::WriteFile(path, std::string(m_current->jpegSize, '\xAB'));
        return 1;
    }
    int Width() override
    {
        if (++m_widthQueries == m_current->failAtSizeQuery)
            throw std::runtime_error("component failed");
        return m_current->width;
    }
    int Height() override { return m_current->height; }
    std::string LastError() override { return "scripted"; }

private:
    std::vector<Image> m_images;
    // Points into m_images, which does not change after construction. It is null until the first
    // Load, so the size and depth calls are valid only after one.
    Image* m_current = nullptr;
    int m_widthQueries = 0;
};

std::string DateLine(const std::string& pdf)
{
    const std::size_t at = pdf.find("/CreationDate (D:");
    return pdf.substr(at + 17, pdf.find(')', at) - at - 17);
}

struct Written {
    test::TempDir dir;
    std::string pdf;
    bool result = false;

    explicit Written(std::vector<ScriptedControl::Image> images)
    {
        DClgAximage writer(dir.Path() + "/", std::make_unique<ScriptedControl>(images));
        for (std::size_t i = 0; i < images.size(); ++i)
            writer.m_pageImages.push_back(std::to_string(i));
        result = writer.WriteImagePdf(dir / "out.pdf", "", "");
        pdf = test::ReadFile(dir / "out.pdf");
    }
};

TEST(WriteImagePdf, NoPagesGivesTheSixHundredNinetyTwoByteFile)
{
    // The one image fails to load, which leaves a document without pages but still counts as
    // written.
    Written written({{100, 100, 24, 10, false}});
    ASSERT_TRUE(written.result);
    const std::string date = DateLine(written.pdf);
    // Both dates stand ahead of objects 3 and 4, so the fixed offsets below hold only for eleven
    // characters, as in 20240105Z''.
    ASSERT_EQ(date.size(), 11u);
    // The xref offsets follow from the text: the header line is 11 bytes, so object 1 starts at
    // 11, and object 4 at 447 is 59 bytes long, which puts xref at 506.
    const std::string expected =
        "%PDF-1.2 \r\n"
        "1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 4 0 R\r\n/PageMode /UseOutlines\r\n/PageLayout /SinglePage\r\n>>\r\n"
        "endobj\r\n"
        "2 0 obj\r\n<<\r\n/Producer (Halvorix Private Limited)\r\n/Author ()\r\n/CreationDate (D:" + date +
        ")\r\n/Creator ()\r\n/Keywords ()\r\n/Subject ()\r\n/Title ()\r\n/ModDate (D:" + date + ")\r\n>>\r\nendobj\r\n"
        "3 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /TrueType\r\n/Encoding /WinAnsiEncoding\r\n/FirstChar 32\r\n"
        "/LastChar 255\r\n/BaseFont /Helvetica\r\n/Name /F0\r\n>>\r\nendobj\r\n"
        "4 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids []\r\n/Count 0\r\n>>\r\nendobj\r\n"
        "xref\r\n0 5\r\n0000000000 65535 f\r\n0000000011 00000 n\r\n0000000115 00000 n\r\n0000000298 00000 n\r\n"
        "0000000447 00000 n\r\ntrailer\r\n<<\r\n/Size 5\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\nstartxref\r\n506\r\n"
        "%%EOF\r\n";
    EXPECT_EQ(written.pdf, expected);
    EXPECT_EQ(written.pdf.size(), 692u);
}

TEST(WriteImagePdf, OneGrayLetterPageOfFiftyThousandJpegBytes)
{
    Written written({{612, 792, 8, 50000}});
    ASSERT_TRUE(written.result);
    const std::string& pdf = written.pdf;
    EXPECT_EQ(pdf.size(), 51276u);
    // Objects 5, 6 and 7 are the page, its content and its image. Object 4 lists the pages and is
    // written after them, so its offset 50963 is larger than theirs though its number is smaller.
    struct Expect {
        std::size_t offset;
        const char* text;
    } expects[] = {
        {447, "5 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 4 0 R\r\n/MediaBox [0 0 612 792 ]\r\n/Resources <<\r\n"
              "/Font <<\r\n/F0 3 0 R\r\n>>\r\n/XObject <<\r\n/ 7 0 R\r\n>>\r\n"
              "/ProcSet [/PDF /Text /ImageB /ImageC /ImageI]\r\n>>\r\n/Contents 6 0 R\r\n>>\r\nendobj\r\n"},
        {660, "6 0 obj\r\n<<\r\n/Length 39\r\n/Filter []\r\n>>\r\nstream\r\n/F0 10 Tf\nq\n612 0 0 792 0 0 cm\n/ Do\nQ\n\n"
              "endstream\r\nendobj\r\n"},
        {767, "7 0 obj\r\n<<\r\n/Length 50000\r\n/Filter [/DCTDecode ]\r\n/Type /XObject\r\n/Subtype /Image\r\n"
              "/ColorSpace /DeviceGray\r\n/Width 612\r\n/Height 792\r\n/BitsPerComponent 8\r\n/Name /\r\n>>\r\nstream\r\n"},
        {50963, "4 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids [5 0 R ]\r\n/Count 1\r\n>>\r\nendobj\r\n"},
        {51028, "xref\r\n0 8\r\n0000000000 65535 f\r\n0000000011 00000 n\r\n0000000115 00000 n\r\n"
                "0000000298 00000 n\r\n0000050963 00000 n\r\n0000000447 00000 n\r\n0000000660 00000 n\r\n"
                "0000000767 00000 n\r\ntrailer\r\n<<\r\n/Size 8\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\nstartxref\r\n"
                "51028\r\n%%EOF\r\n"},
    };
    for (const Expect& e : expects)
        EXPECT_EQ(pdf.substr(e.offset, std::string(e.text).size()), e.text) << "at " << e.offset;
    // The content stream's /Length counts from after "stream" CR LF to the LF before "endstream".
    EXPECT_EQ(pdf.find("endstream", 660) - (pdf.find("stream\r\n", 660) + 8), 39u);
    // Object 7 has 176 bytes up to the end of its stream line, so the JPEG starts at 943 and
    // offset 952 lies inside it.
    EXPECT_EQ(pdf.substr(767 + 185, 3), "\xAB\xAB\xAB");
}

// Sealed as its source: every string and stream encrypted for its own
// object, the source's encryption dictionary as the last object and its /ID
// in the trailer, so the source's passwords open it (here "sesame", the user's,
// and "keeper", the owner's, of an AES-128 dictionary qpdf wrote).
TEST(WriteImagePdf, SealedItOpensWithTheSourcesPasswordsOnly)
{
    const std::string dictionary =
        "<< /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >> /Filter /Standard /Length 128 "
        "/O <b8d3bdf6e06907f31f25cd9e5d94ca433321f329d62dd92b4cbf0bf166731fa3> /P -4 /R 4 /StmF /StdCF /StrF /StdCF "
        "/U <0f4f0ff3ec41851d2279bd0cb4616c430122456a91bae5134273a6db134c87c4> /V 4 >>";
    const std::string idEntry = "/ID [<c057e692a9f8887081e8d4b9e2d3e2fa> <31415926535897932384626433832795>]";
    // The file key of this scheme depends on the first /ID string as well as on the dictionary and
    // the password, so the sealed file has to carry the same /ID entry.
    const std::optional<StandardSecurity> security =
        StandardSecurity::Open(dictionary, FirstIdBytes(idEntry), "sesame");
    ASSERT_TRUE(security);
    test::TempDir dir;
    const std::vector<ScriptedControl::Image> images = {{612, 792, 8, 500}, {300, 200, 24, 700}};
    DClgAximage writer(dir.Path() + "/", std::make_unique<ScriptedControl>(images));
    writer.m_pageImages = {"0", "1"};
    // The object number goes into each encryption, as keys differ from object to object. The
    // lambda refers to security, which is declared before the writer and so outlives it.
    writer.m_seal = ImagePdfSeal{
        [&](std::uint32_t number, const std::string& bytes) { return security->Encrypt(number, 0, bytes); },
        dictionary, idEntry};
    ASSERT_TRUE(writer.WriteImagePdf(dir / "out.pdf", "", ""));
    const std::string pdf = test::ReadFile(dir / "out.pdf");

    EXPECT_EQ(pdf.find("Halvorix"), std::string::npos) << "the information dictionary's strings are sealed";
    EXPECT_EQ(pdf.find("cm\n/ Do"), std::string::npos) << "so are the content streams";
    // Four fixed objects and three for each of two pages make ten, so the encryption dictionary is
    // object 11. It is found here as plain text, since a reader needs it before it has a key.
    EXPECT_NE(pdf.find("11 0 obj\r\n" + dictionary + "\r\nendobj\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Info 2 0 R\r\n/Encrypt 11 0 R\r\n" + idEntry + "\r\n>>\r\n"), std::string::npos);
    const std::string file = dir / "out.pdf";
    // The scripted JPEG bytes are not a real JPEG: ask qpdf for the structure only.
    EXPECT_EQ(test::ExitCode("qpdf --show-npages " + file), 2) << "locked without a password";
    for (const char* password : {"sesame", "keeper"})
        EXPECT_EQ(test::Output("qpdf --show-npages --password=" + std::string(password) + " " + file), "2\n");
    const std::string plain = test::Output("qpdf --qdf --decrypt --password=sesame " + file + " -");
    EXPECT_NE(plain.find("/Producer (Halvorix Private Limited)"), std::string::npos);
    EXPECT_NE(plain.find("612 0 0 792 0 0 cm\n/ Do\nQ\n"), std::string::npos);
    EXPECT_NE(plain.find(std::string(700, '\xAB')), std::string::npos) << "the second page's JPEG, whole";
}

TEST(WriteImagePdf, SkippedAndBrokenPagesUseNoNumbers)
{
    // Page 0 fails to load, page 1 is fine (1 x 1, RGB), page 2 breaks while
    // written and is cut off again, so the loop ends there.
    Written written({{5, 5, 24, 10, false}, {1, 1, 32, 20}, {9, 9, 8, 30, true, 2}, {4, 4, 24, 10}});
    // A page that breaks off does not fail the write: the page before it is kept, and the fourth
    // image, though it would load, is not reached.
    ASSERT_TRUE(written.result);
    const std::string& pdf = written.pdf;
    EXPECT_NE(pdf.find("5 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 4 0 R\r\n/MediaBox [0 0 1 1 ]\r\n"), std::string::npos);
    // The content of the 612 x 792 page took 39 bytes; 1 and 1 in place of those numbers save
    // four, giving 35.
    EXPECT_NE(pdf.find("/Length 35\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/ColorSpace /DeviceRGB"), std::string::npos);
    EXPECT_EQ(pdf.find("8 0 obj"), std::string::npos) << "the broken page is gone";
    EXPECT_NE(pdf.find("/Kids [5 0 R ]\r\n/Count 1\r\n"), std::string::npos);
    // Entries 0 to 7: the free one, the four fixed objects and the three of the page that was
    // kept. The broken page would have begun at 8.
    EXPECT_NE(pdf.find("xref\r\n0 8\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Size 8\r\n"), std::string::npos);
    // The scripted JPEG bytes are not a real JPEG: ask qpdf for the structure only.
    EXPECT_EQ(std::system(("test \"$(qpdf --show-npages " + written.dir / "out.pdf)\" = 1").c_str()), 0);
    EXPECT_EQ(std::system(("test -z \"$(ls " + written.dir.Path() + " | grep -v out.pdf)\"").c_str()), 0)
        << "no temporary JPEG is left behind";
}

TEST(WriteImagePdf, AStopEndsItBetweenTwoPagesUnfinished)
{
    test::TempDir dir;
    const std::vector<ScriptedControl::Image> pages(5, {10, 10, 24, 10});
    DClgAximage writer(dir.Path() + "/", std::make_unique<ScriptedControl>(pages));
    for (std::size_t i = 0; i < pages.size(); ++i)
        writer.m_pageImages.push_back(std::to_string(i));
    int asked = 0;
    writer.m_stopRequested = [&] { return ++asked > 2; };   // stop before the third page
    EXPECT_FALSE(writer.WriteImagePdf(dir / "out.pdf", "", ""));
    // The answers are no, no, yes; three calls mean one question before each page and none after
    // the yes.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(test::ReadFile(dir / "out.pdf").find("trailer"), std::string::npos) << "no file a reader takes for whole";
}

TEST(WriteImagePdf, RefusesAnOutputItCannotCreate)
{
    test::TempDir dir;
    DClgAximage writer(dir.Path() + "/", std::make_unique<ScriptedControl>(std::vector<ScriptedControl::Image>{}));
    EXPECT_FALSE(writer.WriteImagePdf(dir / "missing/out.pdf", "", ""));
}

TEST(FormatPdfDate, LocalDateAndStandardZone)
{
    // A POSIX TZ string gives the hours to add to local time to reach UTC, so CET-1 lies east and
    // gives +, EST5 west and gives -. The hours themselves are not written.
    struct Case {
        const char* tz;
        std::time_t time;
        const char* text;
    } cases[] = {
        {"UTC0", 1704412800, "20240105Z''"},          // 2024-01-05 00:00 UTC
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1704412800, "20240105+''"},
        {"EST5EDT,M3.2.0,M11.1.0", 1704412800, "20240104-''"},   // still the 4th in New York
        {"EST5EDT,M3.2.0,M11.1.0", 1720000000, "20240703-''"},   // summer: the standard zone decides
        {"UTC0", 0, "19700101Z''"},
    };
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned. After that, saved is only
    // tested for null, to tell an unset TZ from an empty one.
    const std::string old = saved ? saved : "";
    for (const Case& c : cases) {
        ::setenv("TZ", c.tz, 1);
        // tzset is not called in the loop, so FormatPdfDate itself has to take up each new TZ.
        EXPECT_EQ(FormatPdfDate(c.time), c.text) << c.tz;
    }
    saved ? ::setenv("TZ", old.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
}

// An xref entry needs ten digits, so "447" gets seven zeros. Text of ten characters or more comes
// back uncut, and empty text stays empty.
TEST(PadOffset10, PadsOneToNineCharacters)
{
    EXPECT_EQ(PadOffset10("447"), "0000000447");
    EXPECT_EQ(PadOffset10("123456789"), "0123456789");
    EXPECT_EQ(PadOffset10("1000000000"), "1000000000");
    EXPECT_EQ(PadOffset10("12345678901"), "12345678901");
    EXPECT_EQ(PadOffset10(""), "");
}

}  // namespace
}  // namespace mendarix
