/*
 * Renders a message in one walk over its parts; the English and the translated form differ only in
 * the function applied to each key.
 */
#include "localization/Message.h"

#include "localization/StringCatalog.h"

namespace mendarix {
namespace {

// text with every %1 ... %9 replaced by its value; a number without a value stays.
std::string WithValues(std::string text, const std::vector<std::string>& args)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool placeholder = text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
        const std::size_t index = placeholder ? static_cast<std::size_t>(text[i + 1] - '1') : 0;
        // One pass over the template: a value that itself holds "%1" is copied, not expanded, and
        // "%12" gives the first value followed by "2".
        if (placeholder && index < args.size()) {
            out += args[index];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

template <typename Translate>
std::string Rendered(const Message& message, Translate translate)
{
    std::string text;
    // The lead is left out while text is empty, so also after earlier parts that rendered to
    // nothing.
    for (const Message::Part& part : message.parts)
        text += (text.empty() ? "" : part.lead) + WithValues(translate(part.key), part.args);
    return text;
}

}  // namespace

std::string EnglishText(const Message& message)
{
    return Rendered(message, [](const std::string& key) { return key; });
}

std::string TranslatedText(const Message& message)
{
    return Rendered(message, [](const std::string& key) { return TranslateDisplayText(key); });
}

}  // namespace mendarix
