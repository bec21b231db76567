#include "CliOptions.h"

namespace mendarix {

const char* const kUsage =
    "Usage: mendarix-cli repair [-o DEST] [--language English|French|German] [--no-tools] FILE...\n"
    "       mendarix-cli --help | --version\n"
    "\n"
    "Repairs damaged PDF files. For every FILE a folder named after it (upper case) is\n"
    "made in DEST (default: the current folder) and filled with the candidate repairs.\n"
    "\n"
    "  -o DEST        destination folder, created when missing\n"
    "  --language L   language of the status texts (default: the one stored in the settings)\n"
    "  --no-tools     structural rebuild only: no image-only or rewritten candidates\n"
    "\n"
    "Exit status: 0 every file repaired, 1 some file failed or was left out, 2 bad usage.\n"
    "Ctrl+C stops after the current step; a second Ctrl+C ends at once.\n";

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
        auto value = [&](const char* option) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = std::string(option) + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            options.files.push_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "-o" || arg == "--output") {
            const std::string* v = value("-o");
            if (!v)
                return std::nullopt;
            options.destination = *v;
        } else if (arg == "--language") {
            const std::string* v = value("--language");
            if (!v)
                return std::nullopt;
            if (*v != "English" && *v != "French" && *v != "German") {
                error = "unknown language: " + *v + " (English, French or German)";
                return std::nullopt;
            }
            options.language = *v;
        } else if (arg == "--no-tools") {
            options.noTools = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        } else {
            error = "unknown option: " + arg;
            return std::nullopt;
        }
    }
    if (options.files.empty()) {
        error = "no FILE given: name the PDF files to repair";
        return std::nullopt;
    }
    return options;
}

}  // namespace mendarix
