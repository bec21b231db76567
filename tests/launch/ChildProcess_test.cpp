#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "ChildSupport.h"
#include "launch/ChildProcess.h"
#include "launch/LineSplitter.h"
#include "TestSupport.h"

namespace mendarix {
namespace {

using test::ExpectNoChildLeft;
using test::ProcessAlive;
using test::WriteScript;

TEST(RunSiblingTool, ArgumentsArriveAsGivenUnderTheLimitsAndTheChildIsReaped)
{
    test::TempDir dir;
    const std::string tool = dir / "tool";
    WriteScript(tool, "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                      "ulimit -v > \"$(dirname \"$0\")/limit\"\n"
                      "printf '%s' \"$MENDARIX_PAGE_SECONDS\" > \"$(dirname \"$0\")/page\"\n"
                      "read -r _ _ _ _ group _ < /proc/$$/stat; [ \"$group\" -eq $$ ] && touch \"$(dirname \"$0\")/own-group\"\n"
                      "sleep 0.2\n");
    int slices = 0;
    ToolWait wait;
    wait.everySlice = [&] { ++slices; };
    wait.limits.addressSpaceBytes = 1ull << 30;
    wait.limits.pageSeconds = 7;
    const std::vector<std::string> arguments{"varnokposter", dir / "in $(touch pwned) \"q\".pdf", dir / "out; rm -rf x"};
    EXPECT_EQ(RunSiblingTool(tool, arguments, wait), ToolEnd::Finished);
    EXPECT_EQ(test::ReadFile(dir / "args"), arguments[0] + "\n" + arguments[1] + "\n" + arguments[2] + "\n");
    EXPECT_FALSE(test::Exists("pwned"));
    EXPECT_EQ(test::ReadFile(dir / "limit"), "1048576\n") << "1 GiB of address space, in KiB";
    EXPECT_EQ(test::ReadFile(dir / "page"), "7");
    EXPECT_TRUE(test::Exists(dir / "own-group")) << "a terminal's Ctrl+C must not reach the tool";
    EXPECT_GE(slices, 2) << "everySlice is called while the tool runs";
    ExpectNoChildLeft();

    EXPECT_EQ(RunSiblingTool(dir / "missing-tool", arguments, wait), ToolEnd::NotStarted);
}

TEST(RunSiblingTool, ToolsPastTheirLimitOrAbortedAreEndedWithTheirWholeGroup)
{
    test::TempDir dir;
    const std::string tool = dir / "tool";
    // The tool leaves a grandchild behind: ending the tool must end it too.
    WriteScript(tool, "sleep 30 & echo $! > \"$(dirname \"$0\")/grandchild\"\nsleep 30\n");
    WriteScript(dir / "crasher", "kill -SEGV $$\n");

    struct Case {
        const char* name;
        int wallSeconds;
        bool abort;
        ToolEnd expected;
    } cases[] = {{"time limit", 1, false, ToolEnd::TimedOut}, {"abort", 0, true, ToolEnd::Aborted}};
    for (const Case& c : cases) {
        ToolWait wait;
        wait.limits.wallSeconds = c.wallSeconds;
        // A stop requested from another thread while the tool runs.
        StopToken stop;
        wait.stop = &stop;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (c.abort)
                stop.Request();
        });
        EXPECT_EQ(RunSiblingTool(tool, {}, wait), c.expected) << c.name;
        stopper.join();
        // The group was sent SIGKILL; a loaded machine may take a while to let the grandchild die.
        const auto killed = std::chrono::steady_clock::now();
        while (ProcessAlive(dir / "grandchild") && std::chrono::steady_clock::now() - killed < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(ProcessAlive(dir / "grandchild")) << c.name;
        ExpectNoChildLeft();
    }
    EXPECT_EQ(RunSiblingTool(dir / "crasher", {}, ToolWait{}), ToolEnd::Crashed);
}

// A stop gives the child its grace after SIGTERM to end by itself (the
// engine then removes what it was writing); one that ignores SIGTERM is
// killed once that grace is over. The grace of the child that listens is
// long, so that a busy machine cannot make it look deaf.
TEST(RunChild, AStopAsksWithSigtermFirstAndKillsWhatIgnoresIt)
{
    test::TempDir dir;
    WriteScript(dir / "tidy", "trap 'echo tidied > \"$(dirname \"$0\")/tidied\"; exit 0' TERM\n"
                              "echo started\nwhile :; do sleep 0.05; done\n");
    WriteScript(dir / "deaf", "trap '' TERM\necho started\nwhile :; do sleep 0.05; done\n");
    for (const auto& [tool, expectedSignal] : {std::pair{dir / "tidy", SIGTERM}, std::pair{dir / "deaf", SIGKILL}}) {
        StopToken stop;
        ToolWait wait;
        wait.stop = &stop;
        wait.stopGrace = std::chrono::milliseconds(expectedSignal == SIGTERM ? 60000 : 200);
        wait.onLine = [&](const std::string& line) {
            if (line == "started")
                stop.Request();
        };
        const ChildEnd end = RunChild(tool, {}, wait);
        EXPECT_EQ(end.end, ToolEnd::Aborted) << tool;
        EXPECT_EQ(end.signal, expectedSignal) << tool;
        ExpectNoChildLeft();
    }
    EXPECT_EQ(test::ReadFile(dir / "tidied"), "tidied\n") << "the child that listens ended by itself";
}

// A child's standard output, line by line as it writes: lines cut across
// writes, a last line without its newline; then how it ended.
TEST(RunChild, LinesArriveAsWrittenAndTheEndSaysHowItEnded)
{
    test::TempDir dir;
    const std::string tool = dir / "tool";
    struct Case {
        const char* body;
        ToolEnd end;
        int exitCode;
        int signal;
    };
    // A non-zero exit code still counts as Finished, so the code itself has to be checked; death
    // by a signal gives -1 there and the signal's number beside it.
    const Case cases[] = {{"exit 3", ToolEnd::Finished, 3, 0},
                          {"kill -s SEGV $$", ToolEnd::Crashed, -1, SIGSEGV},
                          {"exit 0", ToolEnd::Finished, 0, 0}};
    for (const Case& c : cases) {
        // The first write completes "one" and leaves "tw" pending; the second completes "two" and
        // an empty line, and "three" is delivered only once the output ends.
        WriteScript(tool, std::string("printf 'one\\ntw'; sleep 0.1; printf 'o\\n\\nthree'\n") + c.body + "\n");
        std::vector<std::string> lines;
        ToolWait wait;
        wait.onLine = [&](const std::string& line) { lines.push_back(line); };
        const ChildEnd end = RunChild(tool, {}, wait);
        EXPECT_EQ(end.end, c.end) << c.body;
        EXPECT_EQ(end.exitCode, c.exitCode) << c.body;
        EXPECT_EQ(end.signal, c.signal) << c.body;
        EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three"})) << c.body;
    }
    ExpectNoChildLeft();
}

// A password reaches the tool on its standard input, whole and with no line
// end, and never in its arguments or environment; without one the tool reads
// nothing and is told so.
TEST(RunChild, APasswordComesThroughStandardInputOnly)
{
    test::TempDir dir;
    const std::string tool = dir / "tool";
    WriteScript(tool, "printf '%s|' \"$MENDARIX_PASSWORD_ON_STDIN\"; cat; echo\n"
                      "tr '\\0' '\\n' < /proc/$$/environ | grep -c 'open s' || true\n"
                      "tr '\\0' '\\n' < /proc/$$/cmdline | grep -c 'open s' || true\n");
    for (const std::string& password : {std::string("open s\u00e9same \\$(x)"), std::string()}) {
        std::vector<std::string> lines;
        ToolWait wait;
        wait.password = password;
        wait.onLine = [&](const std::string& line) { lines.push_back(line); };
        EXPECT_EQ(RunChild(tool, {}, wait).end, ToolEnd::Finished);
        EXPECT_EQ(lines, (std::vector<std::string>{(password.empty() ? "0|" : "1|") + password, "0", "0"}))
            << password;
    }
    ExpectNoChildLeft();
}

// A child that another wait of the process reaped (here the kernel, with
// SIGCHLD ignored) ended in a way nobody knows: never a clean exit.
TEST(RunChild, AChildReapedElsewhereIsLostNotFinished)
{
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &before), 0);
    const ChildEnd end = RunChild("/bin/true", {}, ToolWait{});
    ::sigaction(SIGCHLD, &before, nullptr);
    EXPECT_EQ(end.end, ToolEnd::Lost);
    EXPECT_EQ(end.exitCode, -1);
}

// A line past the cap is dropped whole; the lines around it come through.
TEST(LineSplitter, ALineLongerThanItsCapIsDroppedWhole)
{
    std::vector<std::string> lines;
    LineSplitter splitter([&](const std::string& line) { lines.push_back(line); }, 8);
    for (const std::string piece : {"short\nmuch too lo", "ng for it\nne", "xt\n12345678\n123456789"})
        splitter.Feed(piece.data(), piece.size());
    splitter.Finish();
    EXPECT_EQ(lines, (std::vector<std::string>{"short", "next", "12345678"}));
    EXPECT_EQ(splitter.Dropped(), 2u) << "the long line and the last one, counted";
}

}  // namespace
}  // namespace mendarix
