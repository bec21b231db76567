#include "CliOptions.h"

#include <cctype>
#include <charconv>

namespace mendarix {

const char* const kUsage =
    "Usage: mendarix-cli repair [OPTION]... FILE...\n"
    "       mendarix-cli --help | --version\n"
    "\n"
    "Repairs damaged PDF files. For every FILE a folder named after it (upper case) is\n"
    "made in DEST (default: the current folder) and filled with the candidate repairs.\n"
    "\n"
    "  -o DEST               destination folder, created when missing\n"
    "  --language L          English, French or German: language of the status texts\n"
    "                        (default: the one stored in the settings)\n"
    "  --no-tools            structural rebuild only: no image-only or rewritten candidates\n"
    "  -j, --jobs N          files worked on at once (default: the number of online cores;\n"
    "                        never more than the files, nor 4 per online core)\n"
    "  --tool-timeout S      end a sibling tool after S seconds (default: the setting, 600)\n"
    "  --file-timeout S      all tool runs of one file together end after S seconds; what is\n"
    "                        left is skipped and named (default: the setting, 900)\n"
    "  --skip-existing       leave alone a file whose folder already holds its complete rebuild\n"
    "  -r, --recursive       a folder FILE stands for the PDF files under it, in name order\n"
    "  --files-from LIST     also repair the files named in LIST, one per line ('-': stdin)\n"
    "  -0, --null            the lists of --files-from are separated by NUL bytes\n"
    "  --report FILE         a JSON Lines report, one object per file ('-': stdout,\n"
    "                        the display then goes to stderr)\n"
    "  --keep all|best       best: only each file's recommended candidate stays\n"
    "\n"
    "Exit status: 0 every file repaired, 1 some file failed or was left out, 2 bad usage,\n"
    "130 ended by a second Ctrl+C.\n"
    "Ctrl+C stops after the files being worked on; a second Ctrl+C ends at once.\n";

namespace {

bool ParsePositive(const std::string& text, int& out, bool zeroAllowed)
{
    int value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end != text.data() + text.size() || value < (zeroAllowed ? 0 : 1))
        return false;
    out = value;
    return true;
}

}  // namespace

std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args, std::string& error)
{
    CliOptions options;
    if (args.empty()) {
        error = "no command given";
        return std::nullopt;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        options.help = true;
        return options;
    }
    if (args[0] == "--version") {
        options.version = true;
        return options;
    }
    if (args[0] != "repair") {
        error = "unknown command: " + args[0];
        return std::nullopt;
    }
    bool onlyFiles = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string* value = nullptr;
        auto takeValue = [&](const char* option) {
            if (i + 1 >= args.size()) {
                error = std::string(option) + " needs a value";
                return false;
            }
            value = &args[++i];
            return true;
        };
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            options.inputs.push_back({arg, false});
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "-o" || arg == "--output") {
            if (!takeValue("-o"))
                return std::nullopt;
            options.destination = *value;
        } else if (arg == "--language") {
            if (!takeValue("--language"))
                return std::nullopt;
            // In any letter case: "german" is German.
            std::string wanted = *value;
            for (char& c : wanted)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (const char* language : {"English", "French", "German"}) {
                std::string name = language;
                name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
                if (wanted == name)
                    options.language = language;
            }
            if (!options.language) {
                error = "unknown language: " + *value + " (English, French or German)";
                return std::nullopt;
            }
        } else if (arg == "-j" || arg == "--jobs") {
            if (!takeValue("--jobs"))
                return std::nullopt;
            if (!ParsePositive(*value, options.jobs, false)) {
                error = "--jobs needs a whole number of 1 or more, not " + *value;
                return std::nullopt;
            }
        } else if (arg == "--tool-timeout" || arg == "--file-timeout") {
            int seconds = 0;
            if (!takeValue(arg.c_str()))
                return std::nullopt;
            if (!ParsePositive(*value, seconds, true)) {
                error = arg + " needs a whole number of seconds, not " + *value;
                return std::nullopt;
            }
            (arg == "--tool-timeout" ? options.toolTimeout : options.fileTimeout) = seconds;
        } else if (arg == "--report") {
            if (!takeValue("--report"))
                return std::nullopt;
            options.report = *value;
        } else if (arg == "--keep") {
            if (!takeValue("--keep"))
                return std::nullopt;
            if (*value != "all" && *value != "best") {
                error = "--keep takes all or best, not " + *value;
                return std::nullopt;
            }
            options.keepBest = *value == "best";
        } else if (arg == "--files-from") {
            if (!takeValue("--files-from"))
                return std::nullopt;
            options.inputs.push_back({*value, true});
        } else if (arg == "--no-tools") {
            options.noTools = true;
        } else if (arg == "--skip-existing") {
            options.skipExisting = true;
        } else if (arg == "-r" || arg == "--recursive") {
            options.recursive = true;
        } else if (arg == "-0" || arg == "--null") {
            options.nulSeparated = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        } else {
            error = "unknown option: " + arg;
            return std::nullopt;
        }
    }
    if (options.inputs.empty()) {
        error = "no FILE given: name the PDF files to repair";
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
        if (!nulSeparated && !path.empty() && path.back() == '\r')
            path.pop_back();
        if (!path.empty())
            paths.push_back(path);
        start = end + 1;
    }
    return paths;
}

}  // namespace mendarix
