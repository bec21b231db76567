#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mendarix {

// A content stream cut off by the end of its file: what its bytes still hold.
struct RecoveredContent {
    std::uint32_t generation = 0;
    std::string content;   // decoded, ending after its last complete operator
};

// The one object the end of a file can have cut off: its last one, when no
// "endobj" follows its header. The file's end is read once, when made.
class CutOffObject {
public:
    explicit CutOffObject(const std::string& sourcePath);

    // The content stream `number`, when it is the object cut off (its filters
    // ones the chain undoes): the part that decodes, ended after its last complete
    // operator, an open text object closed. Nothing otherwise.
    std::optional<RecoveredContent> Content(std::uint32_t number) const;

private:
    std::optional<std::uint32_t> m_number;
    RecoveredContent m_content;
};

// Decoded content that may be damaged or cut, as far as it reads: up to the
// first bytes no content stream holds (a value the lexer refuses, control or
// non-ASCII bytes outside strings, a word that is no operator outside BX ... EX),
// then cut after the last complete operator before them ("Tj", "re", "Q" ...),
// with an open text object ended ("ET") and saved graphics states restored ("Q").
std::string EndAfterLastOperator(std::string_view content);
// Where the same reading of content stops: the first bytes no content stream
// holds, or its size when it reads to its end (a value cut by the end too).
std::size_t ContentReadsTo(std::string_view content);

}  // namespace mendarix
