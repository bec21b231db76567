#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mendarix {

struct CliOptions {
    bool help = false;
    bool version = false;
    std::string destination = ".";
    std::optional<std::string> language;   // English, French or German; default: the stored one
    bool noTools = false;
    std::vector<std::string> files;
};

// Parses "repair [-o DEST] [--language L] [--no-tools] FILE..." (and --help,
// --version). On bad usage returns nothing and sets error.
std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

}  // namespace mendarix
