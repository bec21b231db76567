#pragma once

#include <string>
#include <vector>

namespace mendarix {

// English keys and the texts of the chosen language, in catalog order.
// Built once at start-up from the stored language; fixed afterwards.
class StringCatalog {
public:
    // "French" or "German" (exactly) choose that language; anything else is English.
    void BuildCatalog(const std::string& storedLanguage);

    // The text for an English key in the chosen language; the key itself when it
    // has no translation. Keys compare exactly, byte for byte.
    std::string TranslateText(const std::string& key) const;

    std::vector<std::string> m_lstEnglishText;
    std::vector<std::string> m_lstLanguageText;   // empty for English
};

// The process's catalog, read by TranslateText. Empty (English) until built.
StringCatalog& ProcessCatalog();
void BuildCatalog(const std::string& storedLanguage);
std::string TranslateText(const std::string& key);
// TranslateText for texts shown as they run: one whose trailing blank the
// catalog's key lacks ("Step 1 of 5 ") is looked up without it, blank kept, so
// the step texts read in the user's language too.
std::string TranslateDisplayText(const std::string& text);

}  // namespace mendarix
