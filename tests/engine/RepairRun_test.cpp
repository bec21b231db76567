/*
 * Runs RepairFile on small sources in a temporary folder and checks its result, the RebuildFailure
 * it reports and the files left on disk. An EngineRun built without bytes lets a test set source
 * and target before calling Run(); one built from bytes has already run when its constructor
 * returns, and its second argument says when to ask for a stop. A stopped run returns false with
 * RebuildFailure::None, so a false result alone does not mean a reported error.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "EngineTestSupport.h"
#include "PdfFixtures.h"

namespace mendarix {
namespace {

using test::EngineRun;

TEST(RepairFile, FailuresTheUserSees)
{
    struct Case {
        const char* what;
        std::string sourceBytes;   // empty: no source file at all
        std::string targetName;    // relative to the test folder
        RebuildFailure failure;
    };
    // The file name is 264 characters, over the 255 bytes common file systems allow. Its folder is
    // missing too, yet LongName is expected and not CannotCreate, so the length must be judged
    // first.
    const std::string longName = "missing/" + std::string(260, 'x') + ".pdf";
    const std::string shortPdf = "%PDF-1.4\n%%EOF";
    const Case cases[] = {
        {"missing source", "", "target.pdf", RebuildFailure::CannotOpen},
        {"target folder missing", shortPdf, "missing/target.pdf", RebuildFailure::CannotCreate},
        {"long target name", shortPdf, longName, RebuildFailure::LongName},
        {"twelve bytes", "%PDF-1.4 obj", "target.pdf", RebuildFailure::NoData},
        {"no page object", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n%%EOF\n", "target.pdf",
         RebuildFailure::NoData},
    };
    for (const Case& c : cases) {
        EngineRun run;
        if (!c.sourceBytes.empty())
            test::WriteFile(run.source, c.sourceBytes);
        run.target = run.dir / c.targetName;
        run.Run();
        EXPECT_FALSE(run.result) << c.what;
        EXPECT_EQ(run.failure, c.failure) << c.what;
        EXPECT_FALSE(test::Exists(run.target)) << c.what;
        if (!c.sourceBytes.empty()) {
            EXPECT_EQ(test::ReadFile(run.source), c.sourceBytes) << c.what << ": the source must stay as it was";
        }
    }
}

TEST(RepairFile, RefusesAnythingButARegularFileAsSourceAndTheSourceAsTarget)
{
    EngineRun folder;
    // On POSIX a folder can be opened for reading, so a successful open alone does not prove a
    // usable source.
    folder.source = folder.dir.Path();
    folder.Run();
    EXPECT_EQ(folder.failure, RebuildFailure::CannotOpen);
    EngineRun fifo;   // opening it would wait for a writer forever
    ASSERT_EQ(::mkfifo(fifo.source.c_str(), 0600), 0);
    fifo.Run();
    EXPECT_EQ(fifo.failure, RebuildFailure::CannotOpen);

    const std::string bytes = "%PDF-1.4\n1 0 obj\n<< /Type /Page >>\nendobj\n%%EOF\n";
    EngineRun same;
    test::WriteFile(same.source, bytes);
    // Creating the target with truncation would wipe the source before it was read, hence the byte
    // comparison at the end.
    same.target = same.source;
    same.Run();
    EXPECT_FALSE(same.result);
    EXPECT_EQ(same.failure, RebuildFailure::CannotCreate);
    EXPECT_EQ(test::ReadFile(same.source), bytes);
}

TEST(RepairFile, RefusesSourcesOfTwoGigabytesOrMore)
{
    EngineRun run;
    const int fd = ::open(run.source.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 0x80000000 is 2,147,483,648 bytes, one more than a signed 32-bit offset can hold.
    ASSERT_EQ(::ftruncate(fd, 0x80000000LL), 0);   // sparse: costs no disk
    ::close(fd);
    run.Run();
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.failure, RebuildFailure::TooLarge);
    EXPECT_FALSE(test::Exists(run.target));
}

TEST(RepairFile, StopBeforeOpeningTouchesNothing)
{
    EngineRun run("%PDF-1.4\n1 0 obj\n<< /Type /Page >>\nendobj\n%%EOF\n", -1);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.failure, RebuildFailure::None);
    EXPECT_FALSE(test::Exists(run.target));
    EXPECT_TRUE(run.progress.steps.empty());
}

TEST(RepairFile, HeaderKeepsKnownVersionsOnly)
{
    struct Case {
        std::string sourceStart;
        // The NUL case gives its length, 9, because a plain literal would end after "%PDF". The
        // last case becomes "%PDF-1\n1 0 obj" once the body is joined on, so a newline stands
        // where the dot belongs.
        std::string header;
    } cases[] = {
        {"%PDF-1.7\n%\xe2\xe3", "%PDF-1.7\n"},
        {"%PDF-1.1 ", "%PDF-1.1\n"},
        {"%PDF-1.9xyz", "%PDF-1.9\n"},
        {"%PDF-1.0\n", "%PDF-1.4\n"},
        {"%PDF-2.0\n", "%PDF-1.4\n"},
        {"%pdf-1.5\n", "%PDF-1.4\n"},
        {" %PDF-1.5\n", "%PDF-1.4\n"},
        {std::string("%PDF\0-1.5", 9), "%PDF-1.4\n"},
        {"%PDF-1", "%PDF-1.4\n"},
    };
    for (const Case& c : cases) {
        EngineRun run(c.sourceStart + "\n1 0 obj\n<< /Type /Page >>\nendobj\n" + std::string(40, ' '));
        EXPECT_TRUE(run.result) << c.sourceStart;
        // Eight bytes of marker and a line feed: for "%PDF-1.9xyz" this also shows that "xyz" is
        // not carried over.
        EXPECT_EQ(test::ReadFile(run.target).substr(0, 9), c.header) << c.sourceStart;
    }
}

TEST(RepairFile, AStoppedRebuildLeavesNoFileBehind)
{
    const std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Page >>\nendobj\n" + std::string(40, ' ');
    // The whole run proves this source can be rebuilt and counts the events, which gives the last
    // stop its number.
    EngineRun full(pdf);
    ASSERT_TRUE(full.result);
    // Stops asked for as the file opens, as the scan starts, and at the very
    // last thing a whole run tells (its last step, before it reads back and
    // gives the file its name).
    for (long long stopAt : {1LL, 3LL, full.progress.events}) {
        EngineRun run(pdf, stopAt);
        EXPECT_FALSE(run.result) << stopAt;
        EXPECT_EQ(run.failure, RebuildFailure::None);
        run.DestroyParser();
        // Listing the folder also catches a temporary file under another name, which a check of
        // the target alone would miss.
        EXPECT_EQ(test::Entries(run.dir.Path()), std::vector<std::string>{"source.pdf"}) << stopAt;
    }
}

TEST(RepairFile, APageTreeThatCannotBeBuiltIsAFailureAndLeavesNoFile)
{
    // The progress throws once step 3 has begun, as anything inside the
    // page-tree step might.
    struct ThrowingProgress : test::RecordingProgress {
        void Percent(int percent) override
        {
            // The empty check must come first, since back() on an empty vector is undefined.
            if (!steps.empty() && steps.back() == RebuildStep::Tree)
                throw std::runtime_error("page tree");
            RecordingProgress::Percent(percent);
        }
    };
    test::TempDir dir;
    test::WriteFile(dir / "source.pdf", test::SoundPdf(6));
    ThrowingProgress progress;
    RebuildFailure failure = RebuildFailure::None;
    CCorvanePdfParser parser;
    EXPECT_FALSE(parser.RepairFile(dir / "source.pdf", dir / "target.pdf", &progress, failure));
    EXPECT_EQ(failure, RebuildFailure::None) << "shown as Fail";
    // The parser is still alive here, so the cleanup may not wait for its destructor.
    EXPECT_EQ(test::Entries(dir.Path()), std::vector<std::string>{"source.pdf"});
}

TEST(RepairFile, TellsItsStepsInOrder)
{
    // The only object is no page, yet all steps up to Tree are expected: NoData is settled only
    // after Tree has been told.
    EngineRun run("%PDF-1.4\n1 0 obj\n<< >>\nendobj\n%%EOF\n");
    EXPECT_EQ(run.progress.steps, (std::vector<RebuildStep>{RebuildStep::Opening, RebuildStep::Opened, RebuildStep::Scan,
                                                            RebuildStep::Key, RebuildStep::Tree}));
    EXPECT_EQ(run.failure, RebuildFailure::NoData);
}

}  // namespace
}  // namespace mendarix
