/*
 * Turns the command line into a CliOptions or one error message, without opening any of the files
 * named. Options.def is expanded twice, into the option ids and into a table; the usage text,
 * getopt_long's tables and the lookup of a returned code all come from that table.
 * ParseCommandLine passes options to TakeOption and the first operand to TakeCommand, then makes
 * the checks that need the whole line. LanguageOfLocale and SplitFileList stand apart from the
 * parser and keep no state. getopt_long keeps its place in globals, so two parses must not run at
 * once.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <getopt.h>

namespace mendarix {
namespace {

enum class OptionId {
#define MENDARIX_OPTION(id, longName, shortName, value, help) id,
#include "Options.def"
#undef MENDARIX_OPTION
};

struct OptionSpec {
    OptionId id;
    const char* longName;
    const char* shortName;   // one letter, or empty
    const char* value;       // the value's name, or empty for a switch
    const char* help;
};

// A row in Options.def gives an option its id, its parsing and its line in the usage at once; what
// it does still needs a case in TakeOption.
constexpr OptionSpec kOptions[] = {
#define MENDARIX_OPTION(id, longName, shortName, value, help) {OptionId::id, longName, shortName, value, help},
#include "Options.def"
#undef MENDARIX_OPTION
};

constexpr int kFileArgument = 1;   // what getopt_long returns for an operand, in "-" mode
// Starts above the range of a single character, so these values cannot collide with an option
// letter, with kFileArgument or with the '?' and ':' that getopt_long returns on errors.
constexpr int kLongOnly = 256;     // the values of options without a letter start here

int OptionValue(const OptionSpec& spec, std::size_t index)
{
    // An option with a letter is known by that letter in both spellings; one without, at index 7
    // for instance, gets 263. The index must be its place in kOptions, or the lookup after
    // getopt_long finds another option.
    return spec.shortName[0] ? spec.shortName[0] : kLongOnly + static_cast<int>(index);
}

// "  -j, --jobs=N": the option's spellings as the usage shows them.
std::string Spellings(const OptionSpec& spec)
{
    // Four spaces take the place of "-j, ", so the long names line up.
    std::string text = spec.shortName[0] ? std::string("-") + spec.shortName + ", " : std::string("    ");
    text += std::string("--") + spec.longName;
    if (spec.value[0])
        text += std::string("=") + spec.value;
    return text;
}

// The help text wrapped at 79 columns, from column `indent` on.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t column)
{
    std::string out;
    // Columns used so far on the current line; the caller has already written the first `column`
    // of them.
    std::size_t at = column;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the space before the word: at column 70 a word of 8 ends at 79 and stays, one
        // of 9 moves to the next line. Words are never split, so one wider than the help column
        // overruns.
        if (at > indent && at + 1 + word.size() > 79) {
            out += "\n" + std::string(indent, ' ');
            at = indent;
        } else if (at > indent) {
            out += ' ';
            ++at;
        } else {
            // Only the first word needs padding here, from the end of the spellings to the indent;
            // after a line break the indent is already written.
            out += std::string(indent > at ? indent - at : 0, ' ');
            at = indent;
        }
        out += word;
        at += word.size();
        start = end + 1;
    }
    return out + "\n";
}

std::string MakeUsage()
{
    std::string usage =
        "Usage: mendarix-cli repair [OPTION]... FILE...\n"
        "       mendarix-cli [OPTION]... FILE...   (repair, when the first FILE has a dot or a slash)\n"
        "       mendarix-cli check [OPTION]... FILE...\n"
        "       mendarix-cli --help | --version\n"
        "\n"
        "Repairs damaged PDF files. For every FILE a folder named after it (upper case) is\n"
        "made in DEST (default: the current folder) and filled with the candidate repairs.\n"
        "check writes nothing: it tells what the rebuild finds in each FILE and what it would\n"
        "drop, the pages it would keep and the encryption (-o, --no-tools, -j, --tool-timeout,\n"
        "--skip-existing and --keep are repair's only).\n"
        "\n";
    constexpr std::size_t kHelpColumn = 26;
    for (const OptionSpec& spec : kOptions) {
        const std::string spellings = "  " + Spellings(spec);
        usage += spellings;
        // Spellings of 25 columns or more leave no two-space gap before the help. Passing 79 then
        // makes Wrapped break the line before the first word.
        usage += Wrapped(spec.help, kHelpColumn, spellings.size() + 1 >= kHelpColumn ? 79 : spellings.size());
    }
    usage +=
        "\n"
        "Exit status: 0 every file repaired (check: sound), 1 some file failed, was left out\n"
        "(check: damaged, or could not be checked), 2 bad usage,\n"
        "130 ended by a second Ctrl+C, 143 by SIGTERM, 129 by SIGHUP.\n"
        "Ctrl+C stops after the files being worked on; a second Ctrl+C ends at once.\n";
    return usage;
}

bool ParseCount(const char* text, int& out, bool zeroAllowed)
{
    const std::string value = text;
    int number = 0;
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole text must be a number: "12x" stops early, an empty text or one too large for an
    // int reports a problem, and "-1" falls below the minimum. On failure `out` keeps its earlier
    // value.
    if (problem != std::errc() || end != value.data() + value.size() || number < (zeroAllowed ? 0 : 1))
        return false;
    out = number;
    return true;
}

// English, French or German in any letter case: "german" is German.
std::optional<std::string> LanguageNamed(const std::string& value)
{
    std::string wanted = value;
    for (char& c : wanted)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* language : {"English", "French", "German"}) {
        std::string name = language;
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        // The table's own spelling is returned, not the user's, so callers can compare with
        // "German" exactly.
        if (wanted == name)
            return language;
    }
    return std::nullopt;
}

// The first word: "repair", or, as qpdf and mutool take a file at once, a file
// to repair (a word with a dot or a slash in it: "report.pdf", "./scans").
// Any other word is a mistyped command.
bool TakeCommand(const std::string& word, CliOptions& options, std::string& error)
{
    if (word == "repair")
        return true;
    if (word == "check") {
        options.command = CliCommand::Check;
        return true;
    }
    // A file called "repair" or "check" can still come first if written "./repair", since the
    // slash makes it a file.
    if (word.find_first_of("./") != std::string::npos) {
        options.inputs.push_back({word, false});
        return true;
    }
    error = "unknown command: " + word;
    return false;
}

// Options that only shape what a repair writes: check writes nothing.
bool ShapesRepairOutput(OptionId id)
{
    // The usage text lists these same options by hand, so the two must change together.
    // --file-timeout is not among them, and check accepts it.
    return id == OptionId::Output || id == OptionId::NoTools || id == OptionId::Jobs || id == OptionId::ToolTimeout ||
           id == OptionId::SkipExisting || id == OptionId::Keep;
}

// Takes one option's value into options; false, with error set, on a bad one.
bool TakeOption(OptionId id, const char* value, CliOptions& options, std::string& error)
{
    int seconds = 0;
    // value is getopt_long's optarg, which is null for a switch, so only the cases of options that
    // take a value may read it. A repeated option overwrites the earlier one, except --files-from,
    // which adds another list.
    switch (id) {
    case OptionId::Output:
        options.destination = value;
        return true;
    case OptionId::Language:
        options.language = LanguageNamed(value);
        if (!options.language)
            error = std::string("unknown language: ") + value + " (English, French or German)";
        return options.language.has_value();
    case OptionId::NoTools:
        options.noTools = true;
        return true;
    case OptionId::Jobs:
        if (!ParseCount(value, options.jobs, false))
            error = std::string("--jobs needs a whole number of 1 or more, not ") + value;
        // Success is read off error itself, so the string passed to ParseCommandLine must be empty
        // at the start.
        return error.empty();
    case OptionId::ToolTimeout:
    case OptionId::FileTimeout:
        // Zero is accepted here, unlike for --jobs.
        if (!ParseCount(value, seconds, true)) {
            error = std::string(id == OptionId::ToolTimeout ? "--tool-timeout" : "--file-timeout") +
                    " needs a whole number of seconds, not " + value;
            return false;
        }
        (id == OptionId::ToolTimeout ? options.toolTimeout : options.fileTimeout) = seconds;
        return true;
    case OptionId::SkipExisting:
        options.skipExisting = true;
        return true;
    case OptionId::Recursive:
        options.recursive = true;
        return true;
    case OptionId::FilesFrom:
        options.inputs.push_back({value, true});
        return true;
    case OptionId::Null:
        options.nulSeparated = true;
        return true;
    case OptionId::Report:
        options.report = value;
        return true;
    case OptionId::PasswordFile:
        options.passwordFile = value;
        return true;
    case OptionId::Keep:
        if (std::string(value) != "all" && std::string(value) != "best") {
            error = std::string("--keep takes all or best, not ") + value;
            return false;
        }
        options.keepBest = std::string(value) == "best";
        return true;
    case OptionId::Verbose:
        options.verbose = true;
        return true;
    case OptionId::Quiet:
        options.quiet = true;
        return true;
    case OptionId::Help:
        options.help = true;
        return true;
    case OptionId::Version:
        options.version = true;
        return true;
    }
    // An id without a case ends up here and fails the parse with error unset.
    return false;
}

}  // namespace

std::string LanguageOfLocale(const std::function<const char*(const char*)>& variable)
{
    auto set = [&](const char* name) {
        const char* value = variable(name);
        return std::string(value ? value : "");
    };
    // The first of the three that is set and not empty decides; an empty variable counts as unset.
    std::string locale = set("LC_ALL");
    if (locale.empty())
        locale = set("LC_MESSAGES");
    if (locale.empty())
        locale = set("LANG");
    // The plain C locale means English even when LANGUAGE names something else, so this comes
    // before LANGUAGE is read.
    if (locale.empty() || locale == "C" || locale.rfind("C.", 0) == 0 || locale == "POSIX")
        return "English";
    std::string wanted = set("LANGUAGE");
    // The locale goes last, as the fallback: LANGUAGE "es:de" with LANG "fr_FR.UTF-8" becomes
    // "es:de:fr_FR.UTF-8". "es" matches nothing, "de" answers German, and the French locale is not
    // reached.
    wanted += (wanted.empty() ? "" : ":") + locale;
    for (std::size_t from = 0; from <= wanted.size();) {
        const std::size_t end = std::min(wanted.find(':', from), wanted.size());
        const std::string entry = wanted.substr(from, end - from);
        if (entry.rfind("fr", 0) == 0)
            return "French";
        if (entry.rfind("de", 0) == 0)
            return "German";
        if (entry.rfind("en", 0) == 0)
            return "English";
        from = end + 1;
    }
    return "English";
}

const std::string& Usage()
{
    // Built on the first call and kept, so the reference stays valid.
    static const std::string usage = MakeUsage();
    return usage;
}

std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args, std::string& error)
{
    CliOptions options;
    // getopt_long's own form of the arguments: argv[0], then each argument.
    std::vector<std::string> words{"mendarix-cli"};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of `words`, which must not grow or change from here on.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // "-": operands come back in their place among the options (a --files-from
    // list joins the batch where it stands); ":": a missing value is told apart.
    std::string shortOptions = "-:";
    std::vector<option> longOptions;
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        const OptionSpec& spec = kOptions[i];
        const bool takesValue = spec.value[0] != '\0';
        // A colon after the letter tells getopt_long that a value follows: a "j" that takes one
        // adds "j:".
        if (spec.shortName[0])
            shortOptions += std::string(spec.shortName) + (takesValue ? ":" : "");
        longOptions.push_back({spec.longName, takesValue ? required_argument : no_argument, nullptr,
                               OptionValue(spec, i)});
    }
    // getopt_long finds the end of the table by this all-zero entry.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    bool commandSeen = false;
    std::vector<const OptionSpec*> given;
    optind = 0;   // glibc: start afresh, whatever an earlier parse left
    // Keeps getopt_long from printing its own messages; the caller gets the text in error.
    opterr = 0;
    const int argc = static_cast<int>(words.size());
    for (int code; (code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr)) != -1;) {
        // The word getopt_long has just finished with, which the messages below quote as the user
        // typed it.
        const std::string current = argv[static_cast<std::size_t>(optind) - 1];
        if (code == kFileArgument) {
            // Options may come before the command, so it is the first operand that counts, not the
            // first argument: "-v check a.pdf" is a check.
            if (!commandSeen && !TakeCommand(optarg, options, error))
                return std::nullopt;
            else if (commandSeen)
                options.inputs.push_back({optarg, false});
            commandSeen = true;
            continue;
        }
        if (code == '?') {
            // A known switch given a value ("--no-tools=yes"), or no option at all.
            const std::string name = current.substr(0, current.find('='));
            // optopt holds the option's value when a switch was given one, the letter itself for
            // an unknown letter, and 0 for an unknown long name.
            const bool known = optopt != 0 && std::any_of(std::begin(kOptions), std::end(kOptions), [&](const auto& spec) {
                return OptionValue(spec, static_cast<std::size_t>(&spec - kOptions)) == optopt;
            });
            error = known ? name + " takes no value"
                          : "unknown option: " + (optopt ? std::string("-") + static_cast<char>(optopt) : name);
            return std::nullopt;
        }
        if (code == ':') {
            error = current.substr(0, current.find('=')) + " needs a value";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < std::size(kOptions); ++i) {
            if (OptionValue(kOptions[i], i) != code)
                continue;
            if (!TakeOption(kOptions[i].id, optarg, options, error))
                return std::nullopt;
            // Remembered because the command may still be to come; whether check allows the option
            // is settled after the loop.
            given.push_back(&kOptions[i]);
        }
        // Help and version win at once: later arguments are not looked at, and neither a command
        // nor a FILE is required.
        if (options.help || options.version)
            return options;
    }
    // After "--" every argument is a file.
    for (int i = optind; i < argc; ++i) {
        // The "-" mode leaves argv in its order, so optind is a valid index into `words` too. The
        // command itself may also stand after "--".
        if (!commandSeen && !TakeCommand(words[static_cast<std::size_t>(i)], options, error))
            return std::nullopt;
        else if (commandSeen)
            options.inputs.push_back({words[static_cast<std::size_t>(i)], false});
        commandSeen = true;
    }
    // Only operands set commandSeen, so a line with just --files-from ends here as well: "repair"
    // has to be spelled out then.
    if (!commandSeen) {
        error = "no command given";
        return std::nullopt;
    }
    if (options.command == CliCommand::Check)
        for (const OptionSpec* spec : given)
            if (ShapesRepairOutput(spec->id)) {
                error = std::string("--") + spec->longName + " is an option of repair, not of check";
                return std::nullopt;
            }
    // Standard input holds one thing: a list of files or a password.
    if (options.passwordFile == "-" &&
        std::any_of(options.inputs.begin(), options.inputs.end(),
                    [](const FileInput& input) { return input.listFile && input.value == "-"; })) {
        error = "--password-file - and --files-from - cannot both read standard input";
        return std::nullopt;
    }
    // A --files-from list counts as an input here whatever it holds, since it has not been read
    // yet.
    if (options.inputs.empty()) {
        error = options.command == CliCommand::Check ? "no FILE given: name the PDF files to check"
                                                     : "no FILE given: name the PDF files to repair";
        return std::nullopt;
    }
    return options;
}

std::vector<std::string> SplitFileList(const std::string& text, bool nulSeparated)
{
    std::vector<std::string> paths;
    const char separator = nulSeparated ? '\0' : '\n';
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        std::string path = text.substr(start, end - start);
        // Lists with CR LF line ends lose the CR, which would otherwise become part of the name.
        // NUL-separated names are kept byte for byte, so they may contain line breaks.
        if (!nulSeparated && !path.empty() && path.back() == '\r')
            path.pop_back();
        // Blank entries are dropped: "a.pdf\n\nb.pdf\n" gives two paths, and a last line without
        // its separator still counts.
        if (!path.empty())
            paths.push_back(path);
        start = end + 1;
    }
    return paths;
}

}  // namespace mendarix
