// Inputs made to hurt: each must end with a clear outcome, quickly, in bounded memory.
#include <gtest/gtest.h>

#include <zlib.h>

#include "EngineTestSupport.h"

namespace mendarix {
namespace {

const std::string kEmptyTrailer = "trailer\n<< >>\nstartxref\n0\n%%EOF\n";

TEST(HostileInput, AnObjectStreamThatInflatesPastTheCapIsSkipped)
{
    // 300 MiB of zeros deflate to about 300 KB; the cap is 256 MiB.
    std::string zeros(1 << 20, '\0');
    z_stream stream{};
    deflateInit(&stream, 1);
    std::string packed(1 << 20, '\0');
    std::size_t used = 0;
    for (int chunk = 0; chunk < 300; ++chunk) {
        stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(zeros.size());
        do {
            if (packed.size() - used < 65536)
                packed.resize(packed.size() * 2);
            stream.next_out = reinterpret_cast<Bytef*>(packed.data() + used);
            stream.avail_out = static_cast<uInt>(packed.size() - used);
            deflate(&stream, chunk == 299 ? Z_FINISH : Z_NO_FLUSH);
            used = packed.size() - stream.avail_out;
        } while (stream.avail_in > 0 || (chunk == 299 && stream.avail_out == 0));
    }
    deflateEnd(&stream);
    packed.resize(used);
    const std::string pdf = "%PDF-1.5\n5 0 obj\n<< /Type /ObjStm /N 1000000 /First 10 /Filter /FlateDecode /Length " +
                            std::to_string(packed.size()) + " >>\nstream\n" + packed +
                            "\nendstream\nendobj\n6 0 obj\n<< /Type /Page >>\nendobj\n" + kEmptyTrailer;
    test::EngineRun run(pdf);
    EXPECT_TRUE(run.result) << run.failure;
    EXPECT_EQ(run.parser->SkippedObjectStreams(), 1u);
    EXPECT_EQ(run.parser->PagesFound(), 1u) << "the page beside the stream";
}

TEST(HostileInput, ObjectStreamEntriesThatShareAnOffsetAreTakenOnce)
{
    // 2,000 entries, all at offset 0 of 10 KB of data: copied each from its
    // offset to the end, they would write 20 MB.
    std::string header;
    for (int n = 1; n <= 2000; ++n)
        header += std::to_string(n + 10) + " 0 ";
    const std::string data = header + "<< /Type /Page >>" + std::string(10000, ' ');
    const std::string pdf = "%PDF-1.5\n5 0 obj\n<< /Type /ObjStm /N 2000 /First " + std::to_string(header.size()) +
                            " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                            "\nendstream\nendobj\n" + kEmptyTrailer;
    test::EngineRun run(pdf);
    ASSERT_TRUE(run.result) << run.failure;
    EXPECT_EQ(run.parser->PagesFound(), 1u);
    run.DestroyParser();
    const std::string rebuilt = test::ReadFile(run.target);
    EXPECT_LT(rebuilt.size(), pdf.size() + 2000) << "the object at offset 0 once, beside the copy of its stream";
    EXPECT_NE(rebuilt.find("11 0 obj\n<< /Type /Page >>\nendobj"), std::string::npos);
    EXPECT_EQ(rebuilt.find("2010 0 obj"), std::string::npos) << "the later entries at the same offset are refused";
}

TEST(HostileInput, ObjectsThatAllRunToOneEndobjAreCopiedWithinABudget)
{
    // 20,000 headers and a single "endobj" at the end: each object runs from its
    // header to there, 5 GB of copies in all without a bound.
    std::string pdf = "%PDF-1.4\n";
    for (int n = 1; n <= 20000; ++n)
        pdf += std::to_string(n) + " 0 obj\n<< /Type /Page >>\n";
    pdf += "endobj\n" + kEmptyTrailer;
    test::EngineRun run(pdf);
    ASSERT_TRUE(run.result) << run.failure;
    EXPECT_GE(run.parser->PagesFound(), 1u) << "the pages copied before the budget ran out are in the tree";
    run.DestroyParser();
    EXPECT_LT(test::ReadFile(run.target).size(), 5 * pdf.size() + 64 * 20001 + (1u << 20));
}

TEST(HostileInput, NumbersBeyondThePdfLimitAreDamage)
{
    // Without the limit the table would need an entry for every number up to the largest.
    const std::string pdf = "%PDF-1.4\n"
                            "2147483647 0 obj\n<< /Type /Page /Parent 99999999999 0 R >>\nendobj\n"
                            "-5 0 obj\n<< /Type /Page >>\nendobj\n"
                            "3 0 obj\n<< /Type /Page /Parent 4294967295 0 R /Kids [8388608 0 R] >>\nendobj\n" +
                            kEmptyTrailer;
    test::EngineRun run(pdf);
    ASSERT_TRUE(run.result) << run.failure;
    EXPECT_EQ(run.parser->PagesFound(), 1u) << "page 3 alone";
    run.DestroyParser();
    const std::string rebuilt = test::ReadFile(run.target);
    EXPECT_LT(rebuilt.size(), 2000u);
    EXPECT_EQ(rebuilt.find("2147483647 0 obj"), std::string::npos);
    EXPECT_NE(rebuilt.find("/Kids [ 3 0 R ]"), std::string::npos) << "page 3's huge parent counts as none";
}

TEST(HostileInput, DeepChainsCyclesAndHugeKidsArraysEnd)
{
    // 20,000 nodes each the parent of the next, the last one's kid the first; and a
    // node listing 100,000 kids.
    std::string pdf = "%PDF-1.4\n";
    const int depth = 20000;
    for (int n = 1; n <= depth; ++n)
        pdf += std::to_string(n) + " 0 obj\n<< /Type /Pages /Parent " + std::to_string(n == depth ? 1 : n + 1) +
               " 0 R /Kids [" + std::to_string(n == 1 ? depth : n - 1) + " 0 R] >>\nendobj\n";
    pdf += "30000 0 obj\n<< /Type /Page /Parent 1 0 R >>\nendobj\n";
    std::string kids;
    for (int k = 40000; k < 140000; ++k)
        kids += std::to_string(k) + " 0 R ";
    pdf += "30001 0 obj\n<< /Type /Pages /Parent 1 0 R /Kids [" + kids + "] >>\nendobj\n" + kEmptyTrailer;
    test::EngineRun run(pdf);
    EXPECT_TRUE(run.result) << run.failure;
    EXPECT_EQ(run.parser->PagesFound(), 1u) << "the one page, in a tree that ends";
}

}  // namespace
}  // namespace mendarix
