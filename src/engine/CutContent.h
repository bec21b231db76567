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

    // The content stream `number`, when it is the object cut off (no filter or
    // FlateDecode): the part that decodes, ended after its last complete
    // operator, an open text object closed. Nothing otherwise.
    std::optional<RecoveredContent> Content(std::uint32_t number) const;

private:
    std::optional<std::uint32_t> m_number;
    RecoveredContent m_content;
};

// content cut after its last complete operator ("Tj", "re", "Q" ...), and "ET"
// added when a text object is left open.
std::string EndAfterLastOperator(std::string_view content);

}  // namespace mendarix
