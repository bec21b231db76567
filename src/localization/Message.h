#pragma once

#include <string>
#include <vector>

namespace mendarix {

// A text to show, as data: parts joined by ": " (or their own lead), each an English text of the
// catalog with %1, %2... standing for its values ("Image of the rebuild", then
// "%1 of %2 pages" with 312 and 672). The job writes messages; each front end
// renders them in its own language. A part "%1" shows its value as it stands.
struct Message {
    struct Part {
        std::string key;
        std::vector<std::string> args;   // never translated
        std::string lead = ": ";         // what joins it to the part before
        friend bool operator==(const Part&, const Part&) = default;
    };

    Message() = default;
    explicit Message(std::string key, std::vector<std::string> args = {}) { Then(std::move(key), std::move(args)); }
    Message& Then(std::string key, std::vector<std::string> args = {}, std::string lead = ": ")
    {
        parts.push_back({std::move(key), std::move(args), std::move(lead)});
        return *this;
    }
    bool Empty() const { return parts.empty(); }
    friend bool operator==(const Message&, const Message&) = default;

    std::vector<Part> parts;
};

// Marks an English text as a catalog key where it is not looked up on the spot
// (a table of notes, a function that names one). The catalog's tests find every
// key in the code by these marks and by the look-ups themselves (Message,
// Then, Tr, TranslateText), and hold each against a catalog row.
constexpr const char* Key(const char* english)
{
    return english;
}

// The message in English.
std::string EnglishText(const Message& message);
// The message in the catalog's language: each part's key looked up as a text
// shown as it runs (a trailing blank kept), then its values put in.
std::string TranslatedText(const Message& message);

}  // namespace mendarix
