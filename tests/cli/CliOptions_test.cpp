/*
 * Checks the command-line parser, the choice of a language from the environment, and the usage
 * text. The argument lists go through a small wrapper that hands them to ParseCommandLine and
 * gives back the options or nothing, with the error line passed out on request. Values and error
 * lines are compared literally, so a reworded message or a renamed option fails here. The locale
 * cases look their variables up in a map, so the environment of the machine running them has no
 * effect.
 */
#include <gtest/gtest.h>

#include <map>

#include "cli/CliOptions.h"

namespace mendarix {
namespace {

// The words start with the command or a file, as the program's own name is not among them. An
// empty result means the parse failed; the reason is copied out only for a caller that passes a
// string for it.
std::optional<CliOptions> Parse(std::vector<std::string> args, std::string* error = nullptr)
{
    std::string message;
    auto options = ParseCommandLine(args, message);
    if (error)
        *error = message;
    return options;
}

// Every spelling a GNU tool accepts means the same.
TEST(ParseCommandLine, TheUsualSpellingsOfAnOption)
{
    // The rows vary the long form with = or a separate word, the letter with its value attached or
    // apart, and options that follow the file. The last row shortens the names: --jo is taken as
    // --jobs and --out as --output.
    const std::vector<std::vector<std::string>> spellings = {
        {"repair", "--jobs=2", "-o", "out", "a.pdf"},     {"repair", "--jobs", "2", "--output=out", "a.pdf"},
        {"repair", "-j2", "-oout", "a.pdf"},              {"repair", "-j", "2", "-o", "out", "a.pdf"},
        {"repair", "a.pdf", "-j2", "--output", "out"},    {"repair", "--jo=2", "--out=out", "a.pdf"},
    };
    for (const auto& args : spellings) {
        const auto options = Parse(args);
        // The second word differs in all six rows, so it is enough to tell which spelling failed.
        ASSERT_TRUE(options) << args[1];
        EXPECT_EQ(options->jobs, 2) << args[1];
        EXPECT_EQ(options->destination, "out") << args[1];
        ASSERT_EQ(options->inputs.size(), 1u) << args[1];
        EXPECT_EQ(options->inputs[0].value, "a.pdf") << args[1];
    }
}

TEST(ParseCommandLine, GroupedLettersFilesInTheirOrderAndDoubleDash)
{
    // -r0 is -r and -0 in one word. The list file takes its place among the inputs, a lone - is an
    // input too, and after -- even words that begin with a dash are files.
    const auto options = Parse({"repair", "-r0", "a.pdf", "--files-from", "list.txt", "-", "--", "-b.pdf", "--no-tools"});
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->recursive);
    EXPECT_TRUE(options->nulSeparated);
    EXPECT_FALSE(options->noTools) << "after -- it is a file";
    ASSERT_EQ(options->inputs.size(), 5u);
    // The flag is true where the value names a list of files and not a file itself; only list.txt
    // does.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"a.pdf", false}, {"list.txt", true}, {"-", false}, {"-b.pdf", false}, {"--no-tools", false}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(options->inputs[i].value, expected[i].first) << i;
        EXPECT_EQ(options->inputs[i].listFile, expected[i].second) << i;
    }
}

TEST(ParseCommandLine, AFileAtOnceIsRepaired)
{
    // No command word is given and an option comes first, yet both paths must end up as inputs.
    // --no-tools still counts as an option after them, since no -- stands before it.
    const auto options = Parse({"-o", "out", "a.pdf", "scans/b", "--no-tools"});
    ASSERT_TRUE(options);
    ASSERT_EQ(options->inputs.size(), 2u);
    EXPECT_EQ(options->inputs[0].value, "a.pdf");
    EXPECT_EQ(options->inputs[1].value, "scans/b");
    EXPECT_EQ(options->destination, "out");
    EXPECT_TRUE(options->noTools);
}

TEST(ParseCommandLine, CheckTakesWhatReadsAndReportsButNothingThatShapesARepair)
{
    // -qv sets two flags from one word, and neither cancels the other. The value - of --report
    // must come through as it is.
    const auto options = Parse({"check", "-qv", "--report=-", "a.pdf", "--files-from", "list", "--file-timeout", "30"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->command, CliCommand::Check);
    EXPECT_TRUE(options->quiet && options->verbose);
    EXPECT_EQ(options->report, "-");
    EXPECT_EQ(options->fileTimeout, 30);
    ASSERT_EQ(options->inputs.size(), 2u);
    EXPECT_TRUE(options->inputs[1].listFile);
    EXPECT_EQ(Parse({"repair", "a.pdf"})->command, CliCommand::Repair);
    EXPECT_EQ(Parse({"a.pdf"})->command, CliCommand::Repair);
}

TEST(ParseCommandLine, BadUsageIsOneLineSayingWhat)
{
    struct Case {
        std::vector<std::string> args;
        // A refused value or an option foreign to the command is reported under the long name,
        // even when the letter was typed: -j2x gives "--jobs needs a whole number". A missing
        // value is reported under the spelling used, so -j gives "-j needs a value".
        const char* error;
    } cases[] = {
        {{}, "no command given"},
        {{"frobnicate", "a.pdf"}, "unknown command: frobnicate"},
        {{"repair"}, "no FILE given: name the PDF files to repair"},
        {{"check"}, "no FILE given: name the PDF files to check"},
        {{"check", "-o", "out", "a.pdf"}, "--output is an option of repair, not of check"},
        {{"check", "a.pdf", "--keep=best"}, "--keep is an option of repair, not of check"},
        {{"check", "-j2", "a.pdf"}, "--jobs is an option of repair, not of check"},
        {{"repair", "--bogus", "a.pdf"}, "unknown option: --bogus"},
        {{"repair", "--bogus=3", "a.pdf"}, "unknown option: --bogus"},
        {{"repair", "-Z", "a.pdf"}, "unknown option: -Z"},
        {{"repair", "a.pdf", "--jobs"}, "--jobs needs a value"},
        {{"repair", "a.pdf", "-j"}, "-j needs a value"},
        {{"repair", "--jobs=0", "a.pdf"}, "--jobs needs a whole number of 1 or more, not 0"},
        {{"repair", "-j2x", "a.pdf"}, "--jobs needs a whole number of 1 or more, not 2x"},
        {{"repair", "--language=Klingon", "a.pdf"}, "unknown language: Klingon (English, French or German)"},
        {{"repair", "--keep=some", "a.pdf"}, "--keep takes all or best, not some"},
        {{"repair", "--no-tools=yes", "a.pdf"}, "--no-tools takes no value"},
    };
    for (const Case& c : cases) {
        std::string error;
        // A failed parse has to return no options at all, besides filling in the message.
        EXPECT_FALSE(Parse(c.args, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(ParseCommandLine, HelpAndVersionAndValues)
{
    // Neither --help nor --version needs a FILE, so they must be honoured before the missing file
    // is reported as an error.
    EXPECT_TRUE(Parse({"--help"})->help);
    EXPECT_TRUE(Parse({"repair", "-h"})->help);
    EXPECT_TRUE(Parse({"--version"})->version);
    const auto options = Parse({"repair", "--language=german", "--tool-timeout=0", "--file-timeout", "90",
                                "--report=-", "--keep=best", "--skip-existing", "a.pdf"});
    ASSERT_TRUE(options);
    // The name is matched without regard to case and comes back capitalised.
    EXPECT_EQ(options->language, "German");
    // Zero is a valid timeout, while --jobs refuses it.
    EXPECT_EQ(options->toolTimeout, 0);
    EXPECT_EQ(options->fileTimeout, 90);
    EXPECT_EQ(options->report, "-");
    EXPECT_TRUE(options->keepBest);
    EXPECT_TRUE(options->skipExisting);
}

// The usage names every option in both forms where it has two.
TEST(LanguageOfLocale, AsGnuToolsChooseTheirs)
{
    // The rows show LC_MESSAGES and LC_ALL each winning over LANG. LANGUAGE is a list tried in
    // order, so es:fr skips Spanish, which has no catalog here, and gives French. It is ignored
    // when the locale is C.
    const struct {
        std::map<std::string, std::string> environment;
        const char* language;
    } cases[] = {
        {{}, "English"},
        {{{"LANG", "de_DE.UTF-8"}}, "German"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "French"},
        {{{"LANG", "fr_FR.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}}, "English"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de:fr"}}, "German"},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, "English"},
        {{{"LC_ALL", "POSIX"}, {"LANG", "fr_FR"}}, "English"},
        {{{"LANG", "es_ES.UTF-8"}, {"LANGUAGE", "es:fr"}}, "French"},
        {{{"LANG", "es_ES.UTF-8"}}, "English"},
    };
    for (const auto& c : cases) {
        // Behaves like getenv: null for a variable that is not set, otherwise text owned by the
        // map, which outlives the call.
        const std::string language = LanguageOfLocale([&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        // The map is sorted by name, so the label is the value of the alphabetically first
        // variable. An empty map has no first entry, hence the test before begin() is
        // dereferenced.
        EXPECT_EQ(language, c.language) << (c.environment.empty() ? "" : c.environment.begin()->second);
    }
}

TEST(Usage, ListsEveryOption)
{
    // The spellings are searched for as plain substrings, so the layout of the usage may change
    // but not these forms. A new option is covered only once it is added to this list.
    for (const char* spelling : {"-o, --output=DEST", "-j, --jobs=N", "--language=LANGUAGE", "--no-tools",
                                 "--tool-timeout=SECONDS", "--file-timeout=SECONDS", "--skip-existing",
                                 "-r, --recursive", "--files-from=LIST", "-0, --null", "--report=FILE",
                                 "--keep=all|best", "-h, --help", "--version"})
        EXPECT_NE(Usage().find(spelling), std::string::npos) << spelling;
}

}  // namespace
}  // namespace mendarix
