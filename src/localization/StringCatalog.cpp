/*
 * Holds the English keys and the texts of the chosen language in two lists matched by position,
 * and looks a text up by walking them. The free functions pass through one catalog shared by the
 * process, so the catalog has to be built before lookups can give anything but the key.
 */
#include "localization/StringCatalog.h"

#include "localization/CatalogTable.h"

namespace mendarix {
namespace {

// A translation may carry a literal backslash-n for a line feed and double
// quotes from its table; neither reaches the screen.
std::string CleanTranslation(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Only a backslash directly before an n becomes a line feed, and both characters are consumed;
    // a backslash before anything else, or at the very end, is kept.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else if (text[i] != '"') {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

void StringCatalog::BuildCatalog(const std::string& storedLanguage)
{
    m_lstEnglishText.clear();
    m_lstLanguageText.clear();
    for (const CatalogRow& row : CatalogRows())
        m_lstEnglishText.emplace_back(row.english);
    // The language list stays empty here, which is what makes lookups return their key.
    if (storedLanguage != "French" && storedLanguage != "German")
        return;
    const bool french = storedLanguage == "French";
    for (const CatalogRow& row : CatalogRows())
        m_lstLanguageText.emplace_back(french ? row.french : row.german);
}

std::string StringCatalog::TranslateText(const std::string& key) const
{
    // Bounded by the language list, so an English catalog skips the loop. On duplicate keys the
    // first row wins.
    for (std::size_t i = 0; i < m_lstLanguageText.size(); ++i)
        if (m_lstEnglishText[i] == key)
            return CleanTranslation(m_lstLanguageText[i]);
    return key;
}

StringCatalog& ProcessCatalog()
{
    static StringCatalog catalog;
    return catalog;
}

void BuildCatalog(const std::string& storedLanguage)
{
    ProcessCatalog().BuildCatalog(storedLanguage);
}

std::string TranslateText(const std::string& key)
{
    return ProcessCatalog().TranslateText(key);
}

std::string TranslateDisplayText(const std::string& text)
{
    const std::string translated = TranslateText(text);
    // A result equal to the text counts as not found.
    if (translated != text || text.empty() || text.back() != ' ')
        return translated;
    return TranslateText(text.substr(0, text.size() - 1)) + ' ';
}

}  // namespace mendarix
