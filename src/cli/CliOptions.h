#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mendarix {

// Where the files of a batch come from, in the order given.
struct FileInput {
    std::string value;
    bool listFile = false;   // value is a --files-from list ("-": standard input)
};

// What the command line is asked to do.
enum class CliCommand {
    Repair,   // repair FILE...: a folder of candidates per file
    Check,    // check FILE...: what a rebuild would find and drop; nothing written
};

struct CliOptions {
    CliCommand command = CliCommand::Repair;
    bool help = false;
    bool version = false;
    std::string destination = ".";
    std::optional<std::string> language;   // English, French or German; default: the locale's
    bool noTools = false;
    int jobs = 0;                          // files at once; 0: the number of online cores
    std::optional<int> toolTimeout;        // seconds; default: the stored setting
    std::optional<int> fileTimeout;        // seconds of all tool runs of one file; default: the setting
    bool skipExisting = false;
    bool recursive = false;
    bool nulSeparated = false;             // -0: --files-from lists are NUL-separated
    std::optional<std::string> report;     // --report FILE: JSON Lines, "-" for standard output
    std::optional<std::string> passwordFile;   // --password-file FILE: the first line is the password, "-" standard input
    bool keepBest = false;                 // --keep best: only the recommended candidate stays
    bool verbose = false;                  // -v: every file's diagnostics under it
    bool quiet = false;                    // -q: errors and the final table only (no table with --report)
    std::vector<FileInput> inputs;
};

// Parses "repair [OPTION]... FILE...", "check [OPTION]... FILE..." (where the
// options that shape a repair's output are refused) and --help, --version, as GNU tools do:
// --jobs=2, --jobs 2, -j2, -j 2, grouped letters (-r0), "--" before files that
// start with '-'; files and --files-from lists keep their order. On bad usage
// returns nothing and sets error to one line.
std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

// The language of the locale, as GNU tools choose theirs: LC_ALL, else
// LC_MESSAGES, else LANG names the locale; unless it is C or POSIX, LANGUAGE's
// list comes first. The first French or German entry gives its language;
// English otherwise. variable reads the environment (getenv).
std::string LanguageOfLocale(const std::function<const char*(const char*)>& variable);

// Splits a --files-from list: one path per line (a CR before the LF is dropped,
// empty lines are skipped), or, nulSeparated, one path per NUL-ended field.
std::vector<std::string> SplitFileList(const std::string& text, bool nulSeparated);

// The usage text (--help), made from the option table (Options.def), which the
// man page's OPTIONS section is also made from.
const std::string& Usage();

}  // namespace mendarix
