/*
 * Turns the renderer's reports into one-line JSON objects and back. The writers shift 0-based
 * pages to 1-based, and the reader keeps them that way. It picks the kind by the key it finds, and
 * text that is not JSON yields nothing rather than an exception.
 */
#include "launch/RenderLines.h"

#include <nlohmann/json.hpp>

namespace mendarix {

std::string PagesLine(int pages)
{
    return nlohmann::json{{"pages", pages}}.dump();
}

std::string PageDoneLine(int page)
{
    return nlohmann::json{{"page", page + 1}}.dump();
}

std::string LeftOutLine(int page, int object)
{
    return nlohmann::json{{"leftOut", page + 1}, {"object", object}}.dump();
}

std::string StuckLine(int page, const std::vector<int>& holders)
{
    return nlohmann::json{{"stuck", page + 1}, {"holders", holders}}.dump();
}

std::optional<RenderLine> ReadRenderLine(const std::string& text)
{
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    if (!line.is_object())
        return std::nullopt;
    RenderLine read;
    // 0 stands for a missing, non-integer or non-positive value, so each branch below can store
    // and test in one step.
    const auto positive = [&line](const char* key) {
        const auto found = line.find(key);
        return found != line.end() && found->is_number_integer() && found->get<long>() > 0 ? found->get<long>() : 0;
    };
    // Unsigned admits 0 pages but no negative count.
    if (line.contains("pages") && line["pages"].is_number_unsigned()) {
        read.kind = RenderLine::Kind::Pages;
        read.pages = line["pages"].get<long>();
    } else if ((read.page = positive("page")) > 0) {
        read.kind = RenderLine::Kind::Page;
    } else if ((read.page = positive("leftOut")) > 0 && (read.object = positive("object")) > 0) {
        read.kind = RenderLine::Kind::LeftOut;
    } else if ((read.page = positive("stuck")) > 0) {
        read.kind = RenderLine::Kind::Stuck;
        // An entry that is not a positive integer is skipped by itself; the line still counts as
        // Stuck.
        if (const auto holders = line.find("holders"); holders != line.end() && holders->is_array())
            for (const auto& holder : *holders)
                if (holder.is_number_integer() && holder.get<long>() > 0)
                    read.holders.push_back(holder.get<long>());
    } else {
        return std::nullopt;
    }
    return read;
}

}  // namespace mendarix
