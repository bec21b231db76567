#include "launch/ToolProtocol.h"

#include <cstdio>
#include <cstdlib>

namespace mendarix {

std::chrono::seconds PageLimitFromEnvironment()
{
    const char* text = std::getenv(kPageSecondsVariable);
    const long seconds = text && *text ? std::strtol(text, nullptr, 10) : 20;
    return std::chrono::seconds(seconds > 0 ? seconds : 0);
}

std::set<int> SkippedPagesFromEnvironment()
{
    std::set<int> pages;
    const char* text = std::getenv(kSkipPagesVariable);
    while (text && *text) {
        char* end = nullptr;
        const long page = std::strtol(text, &end, 10);
        if (end == text)
            break;
        if (page >= 1 && page <= INT32_MAX)
            pages.insert(static_cast<int>(page - 1));
        text = *end == ',' ? end + 1 : end;
    }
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
    return path.replace(path.size() - 4, 4, ".png");
}

}  // namespace mendarix
