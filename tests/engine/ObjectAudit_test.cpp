// Every object the rebuild copied, read as a reader reads it: damage a reader
// must repair, though the rebuild loses nothing of it, is said.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "PdfFixtures.h"
#include "engine/ObjectAudit.h"

namespace mendarix {
namespace {

// What the audit says of a file whose object 4 has the given body.
std::vector<std::pair<std::uint32_t, std::string>> AuditOf(const std::string& body4)
{
    const std::string content = "BT /F1 12 Tf 20 50 Td (Hello) Tj ET";
    // Only object 4 varies between cases, so a finding about another object would come from the
    // scaffold or the rebuild. Object 6 is a bare 7, there for the case that gives its /Length as
    // "6 0 R": its data, "0 0 m S", is 7 bytes long.
    test::EngineRun run(test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /XObject << /X 4 0 R >> >> >>"},
        {4, body4},
        {5, test::StreamBody("", content)},
        {6, "7"},
    }));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a vector.
    EXPECT_TRUE(run.result) << run.failure;
    Diagnostics said;
    AuditObjects(run.target, nullptr, said);
    std::vector<std::pair<std::uint32_t, std::string>> found;
    for (const Diagnostic& diagnostic : said.Entries()) {
        // The returned pairs leave the code out, so it is checked here; a diagnostic of another
        // kind fails the test even where its object and message would match.
        EXPECT_EQ(diagnostic.code, DiagnosticCode::ObjectDamaged);
        found.emplace_back(diagnostic.object, diagnostic.message);
    }
    return found;
}

TEST(ObjectAudit, WhatAReaderMustRepairIsSaidAndNothingElse)
{
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 10 10]";
    const std::string packed = test::Deflate("0 0 m 10 10 l S");
    std::string flipped = packed;
    // XOR with a nonzero value changes the byte whatever it was, and the size stays the same. The
    // /Length built from it below is therefore right, and only the decoding can fail.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    // The short /Length is 14 against the 15 bytes of "0 0 m 10 10 l S", so the data would end
    // before the S and not at endstream.
    struct Case {
        const char* what;
        std::string body4;
        const char* said;   // nullptr: nothing
    } cases[] = {
        {"a sound form", test::StreamBody(form, "0 0 m 10 10 l S"), nullptr},
        {"a sound packed form", test::StreamBody(form + " /Filter /FlateDecode", packed), nullptr},
        {"a /Length by reference", "<< " + form + " /Length 6 0 R >>\nstream\n0 0 m S\nendstream", nullptr},
        {"a key that is no name", "<< /Type /XObject 12 /Subtype /Form >>", "its value does not read"},
        {"a dictionary left open", "<< /Type /XObject /Subtype /Form", "its value does not read"},
        {"bytes after the value", "<< /Type /XObject >> 12 junk", "bytes that are no part of its value follow it"},
        {"a /Length one short", "<< " + form + " /Length 14 >>\nstream\n0 0 m 10 10 l S\nendstream",
         "a stream whose /Length does not end at endstream"},
        {"no /Length", "<< " + form + " >>\nstream\n0 0 m\nendstream", "a stream without a /Length that reads"},
        {"a flipped byte in packed data",
         "<< " + form + " /Filter /FlateDecode /Length " + std::to_string(flipped.size()) + " >>\nstream\n" + flipped +
             "\nendstream",
         "a stream whose data does not decode"},
        // An image's own codec is not undone here: its data is not judged.
        {"an image", test::StreamBody("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                                      "/ColorSpace /DeviceGray /Filter /DCTDecode", "not a jpeg"),
         nullptr},
    };
    for (const Case& c : cases) {
        const auto found = AuditOf(c.body4);
        // A null must leave the loop body here, since the comparison at its end appends the text
        // to a std::string.
        if (!c.said) {
            EXPECT_TRUE(found.empty()) << c.what << ": " << (found.empty() ? "" : found[0].second);
            continue;
        }
        // Exactly one finding: damage reported twice fails too. The assertion is fatal because the
        // next lines read found[0], which an empty result does not have.
        ASSERT_EQ(found.size(), 1u) << c.what;
        // The audit reads the rebuilt file, so this also needs the rebuild to keep the object's
        // number.
        EXPECT_EQ(found[0].first, 4u) << c.what;
        EXPECT_EQ(found[0].second, std::string("object that readers must repair: ") + c.said) << c.what;
    }
}

}  // namespace
}  // namespace mendarix
