/*
 * Checks that exact English keys turn into the right French and German texts, that the catalog
 * table keeps its own rules, and that messages are put together from translated parts. Translate
 * uses a catalog of its own for each call, while the free functions BuildCatalog, TranslateText
 * and TranslateDisplayText share one catalog for the process. A test that builds the shared one
 * therefore sets it back to English before it ends. The last test reads the program's sources,
 * collects the literal keys passed to the lookup functions and compares them with the table and
 * the list of English-only keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "localization/CatalogTable.h"
#include "localization/Message.h"
#include "localization/StringCatalog.h"

namespace mendarix {
namespace {

std::string Translate(const std::string& language, const std::string& key)
{
    StringCatalog catalog;
    catalog.BuildCatalog(language);
    return catalog.TranslateText(key);
}

TEST(StringCatalog, TellingRowsInEveryLanguage)
{
    // Expected texts are compared byte for byte, so a French text without the key's final full
    // stop, or one opening with CR LF where the key has LF, must stay just so. English gives back
    // the key itself, its bare LF included.
    struct Case {
        const char* key;
        const char* french;
        const char* german;
    } cases[] = {
        {"Pending..", "En attente..", "Ausstehend.."},
        {"Done", "Fait", "Erledigt"},
        {"Fail", "Échouer", "Scheitern"},
        {"OK", "D'ACCORD", "OK"},
        {"Step 1 of 5", "Étape 1 de 5", "Schritt 1 von 5"},
        {"Step 3 of 5", "Étape 3 de 5", "Schritt 3 von 5"},
        {"The repairing process was completed successfully.", "Le processus de réparation a été réalisé avec succès",
         "Der Reparaturvorgang wurde erfolgreich abgeschlossen."},
        {"\nPlease wait while the current process finishes…",
         "\r\nVeuillez patienter pendant que le processus en cours se termine...",
         "\r\nBitte warten Sie, bis der aktuelle Vorgang abgeschlossen ist …"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Translate("English", c.key), c.key);
        EXPECT_EQ(Translate("French", c.key), c.french);
        EXPECT_EQ(Translate("German", c.key), c.german);
    }
}

TEST(StringCatalog, OtherStoredValuesMeanEnglish)
{
    // "Done" differs in French and German, so a language name matched loosely, by case or without
    // its trailing blank, would show here.
    for (const char* stored : {"", "Spanish", "french", "GERMAN", "English "})
        EXPECT_EQ(Translate(stored, "Done"), "Done") << '"' << stored << '"';
}

TEST(StringCatalog, LookupIsExact)
{
    // Near misses come back unchanged, as the engine's step texts with their trailing blank do.
    for (const char* key : {"Step 1 of 5 ", "done", "are you sure you want to remove all files?",
                            " already exist in the list.  ", "Unknown text"})
        EXPECT_EQ(Translate("German", key), key);
}

TEST(StringCatalog, EveryKeyHasBothTranslationsWithCrLfWhereTheKeyHasLf)
{
    // The set holds views, not copies: the rows' text has to outlive the loop.
    std::set<std::string_view> keys;
    for (const CatalogRow& row : CatalogRows()) {
        EXPECT_TRUE(keys.insert(row.english).second) << "duplicate key: " << row.english;
        for (std::string_view text : {row.french, row.german}) {
            EXPECT_FALSE(text.empty()) << row.english;
            // This asks only that a CR LF is present exactly when the key has an LF. A text such
            // as "\r\na\nb" would pass it, which is why the loop below looks at each LF.
            const bool keyHasLf = row.english.find('\n') != std::string_view::npos;
            EXPECT_EQ(text.find("\r\n") != std::string_view::npos, keyHasLf) << text;
            for (std::size_t i = 0; i < text.size(); ++i)
                if (text[i] == '\n') {
                    // The test on i comes first, so that an LF opening the text fails instead of
                    // reading before its start.
                    EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF in " << text;
                }
        }
    }
}

TEST(StringCatalog, TextsShownAsTheyRunKeepTheirTrailingBlank)
{
    // The exact lookup finds no row for "Step 1 of 5 "; the display lookup finds the one without
    // the blank and puts the blank back.
    BuildCatalog("German");
    EXPECT_EQ(TranslateDisplayText("Step 1 of 5 "), "Schritt 1 von 5 ");
    EXPECT_EQ(TranslateDisplayText("No data found"), "Keine Daten gefunden");
    EXPECT_EQ(TranslateDisplayText("Unknown text "), "Unknown text ");
    BuildCatalog("English");
    EXPECT_EQ(TranslateDisplayText("Step 1 of 5 "), "Step 1 of 5 ");
}

// A message is rendered part by part, each key in the language, its values as they are.
TEST(Message, RenderedInEnglishOrTheCatalogsLanguage)
{
    // Parts are joined with ": ". The value "a%2b.pdf" holds a placeholder's spelling on purpose.
    const Message pages = Message("Image of the rebuild").Then("%1 of %2 pages", {"312", "672"});
    const Message named = Message("%1", {"a%2b.pdf"}).Then("not assessed");
    BuildCatalog("French");
    EXPECT_EQ(EnglishText(pages), "Image of the rebuild: 312 of 672 pages");
    EXPECT_EQ(TranslatedText(pages), "Image de la reconstruction: 312 sur 672 pages");
    EXPECT_EQ(TranslatedText(named), "a%2b.pdf: non évalué") << "a value is never read as a placeholder";
    EXPECT_EQ(TranslatedText(Message("Step 1 of 5 ")), "Étape 1 de 5 ");
    BuildCatalog("English");
    EXPECT_EQ(TranslatedText(pages), EnglishText(pages));
}

TEST(StringCatalog, ProcessCatalogIsEnglishUntilBuilt)
{
    // Holds only while no earlier test in the same process leaves another language built.
    EXPECT_EQ(TranslateText("Done"), "Done");
    BuildCatalog("French");
    EXPECT_EQ(TranslateText("Done"), "Fait");
    BuildCatalog("English");
    EXPECT_EQ(TranslateText("Done"), "Done");
}

// The string literal (adjacent ones joined, escapes undone) that starts at
// text[at], after white space; nothing when no literal starts there.
std::optional<std::string> LiteralAt(const std::string& text, std::size_t at)
{
    std::string value;
    // Tells an empty literal, which is a value, from no literal at all.
    bool found = false;
    for (;;) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string::npos || text[at] != '"')
            return found ? std::optional(value) : std::nullopt;
        found = true;
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] != '\\') {
                value += text[at];
                continue;
            }
            // An escape other than n, r or t yields the character after the backslash, which is
            // right for \" and \\.
            const char escaped = text[++at];
            value += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
        }
        // Steps over the closing quote, or the next pass would take it for an opening one.
        ++at;
    }
}

// Every key the code looks up or marks, with where it stands: the first
// argument of Message, Then, Tr, TranslateText, TranslateDisplayText and Key
// when it is a literal. Keys without a letter ("%1") are no text.
std::map<std::string, std::string> KeysInTheCode()
{
    // The word boundary keeps longer names that end in Message or Key from matching.
    const std::regex lookUp(R"((?:\bMessage|\.Then|\bTr|\bTranslateText|\bTranslateDisplayText|\bKey)\()");
    // A key used in several files keeps the first one met, enough to name a place in a failure.
    std::map<std::string, std::string> keys;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MENDARIX_SOURCE_DIR "/src")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h")
            continue;
        std::ifstream in(entry.path());
        std::stringstream read;
        read << in.rdbuf();
        // The match iterators point into this string, so it needs a name and must outlive them.
        const std::string text = read.str();
        for (auto match = std::sregex_iterator(text.begin(), text.end(), lookUp); match != std::sregex_iterator();
             ++match) {
            const auto key = LiteralAt(text, static_cast<std::size_t>(match->position() + match->length()));
            if (key && std::any_of(key->begin(), key->end(), [](unsigned char c) { return std::isalpha(c); }))
                keys.emplace(*key, entry.path().filename().string());
        }
    }
    return keys;
}

TEST(StringCatalog, EveryKeyTheCodeLooksUpHasARowOrStaysEnglishOnPurpose)
{
    std::set<std::string> rows, englishOnly;
    for (const CatalogRow& row : CatalogRows())
        rows.emplace(row.english);
    for (std::string_view key : EnglishOnlyKeys()) {
        englishOnly.emplace(key);
        EXPECT_EQ(rows.count(std::string(key)), 0u) << "both a row and English only: " << key;
    }
    const std::map<std::string, std::string> keys = KeysInTheCode();
    // With no keys found, the loop over them would pass without checking anything.
    EXPECT_GT(keys.size(), 100u) << "the sources were read";
    // A text shown as it runs is looked up without its trailing blank too ("Step 5 of 5 ").
    const auto hasRow = [&](const std::string& key) {
        return rows.count(key) || (!key.empty() && key.back() == ' ' && rows.count(key.substr(0, key.size() - 1)));
    };
    for (const auto& [key, file] : keys)
        EXPECT_TRUE(hasRow(key) || englishOnly.count(key)) << file << ": \"" << key << "\" has no catalog row";
    // The other direction: an English-only entry fails once no call uses its key.
    for (const std::string& key : englishOnly)
        EXPECT_TRUE(keys.count(key)) << "English only, but the code never looks it up: " << key;
}

}  // namespace
}  // namespace mendarix
