/*
 * Gives the job and its tools one shared reading of what passes between them: the protocol line,
 * limits and lists in environment variables, the choice of pages, file names and the password.
 * Pages are 0-based in the code and 1-based in the skip list and the file names, so the shift by
 * one happens here.
 */
#include "launch/ToolProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace mendarix {

std::string ProtocolLine(const char* tool)
{
    return nlohmann::json{{"protocol", kToolProtocol}, {"tool", tool}}.dump();
}

std::optional<long> ProtocolOf(const std::string& line)
{
    const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    const auto protocol = value.find("protocol");
    if (protocol == value.end() || !protocol->is_number_integer())
        return std::nullopt;
    return protocol->get<long>();
}

std::chrono::seconds PageLimitFromEnvironment()
{
    const char* text = std::getenv(kPageSecondsVariable);
    const long seconds = text && *text ? std::strtol(text, nullptr, 10) : 20;
    return std::chrono::seconds(seconds > 0 ? seconds : 0);
}

int ThreadsFromEnvironment()
{
    const char* text = std::getenv(kThreadsVariable);
    const long threads = text && *text ? std::strtol(text, nullptr, 10) : 1;
    // Clamped as a long, before the cast, so a huge value gives kMostToolThreads instead of
    // wrapping; 0 or text without a number gives 1.
    return static_cast<int>(std::clamp<long>(threads, 1, kMostToolThreads));
}

std::set<int> NumbersFromEnvironment(const char* variable)
{
    std::set<int> numbers;
    const char* text = std::getenv(variable);
    while (text && *text) {
        char* end = nullptr;
        const long number = std::strtol(text, &end, 10);
        if (end == text)
            break;
        if (number >= 1 && number <= INT32_MAX)
            numbers.insert(static_cast<int>(number));
        // A comma is stepped over; anything else is left to the next strtol, which skips blanks
        // and ends the loop at other text: "3,5;7" gives 3 and 5.
        text = *end == ',' ? end + 1 : end;
    }
    return numbers;
}

std::set<int> SkippedPagesFromEnvironment()
{
    std::set<int> pages;
    for (int page : NumbersFromEnvironment(kSkipPagesVariable))
        pages.insert(page - 1);
    return pages;
}

std::vector<int> AssessedPages(int pages, int most)
{
    std::vector<int> chosen;
    if (pages <= most) {
        for (int page = 0; page < pages; ++page)
            chosen.push_back(page);
        return chosen;
    }
    // With 100 pages and 12 looked at, i * 99 / 11 gives 0, 9, 18 and so on up to 99. As pages
    // exceeds most, the step is over 1 and no page repeats.
    for (int i = 0; i < most; ++i)
        chosen.push_back(static_cast<int>(static_cast<long long>(i) * (pages - 1) / (most - 1)));
    return chosen;
}

std::string RenderPath(const std::string& folder, int page)
{
    char name[32];
    std::snprintf(name, sizeof name, "/page-%06d.pgm", page + 1);
    return folder + name;
}

std::string PicturePath(const std::string& folder, int page)
{
    std::string path = RenderPath(folder, page);
    // Relies on RenderPath ending in a four-character extension.
    return path.replace(path.size() - 4, 4, ".png");
}

const std::string& PasswordFromJob()
{
    // Kept in a static, as the pipe can be read only once; reading goes on until the job closes
    // its end.
    static const std::string password = [] {
        std::string read;
        const char* given = std::getenv(kPasswordOnStdinVariable);
        if (!given || std::string_view(given) != "1")
            return read;
        char buffer[kLongestPassword + 1];
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            if (read.size() + static_cast<std::size_t>(got) > kLongestPassword)
                return std::string();   // no password the job gives: none is taken
            read.append(buffer, static_cast<std::size_t>(got));
        }
        return read;
    }();
    return password;
}

}  // namespace mendarix
