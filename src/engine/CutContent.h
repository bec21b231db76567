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

// Looks in the last part of sourcePath for the object `number` whose content
// stream the end of the file cut off (no filter or FlateDecode), and gives the
// part that decodes, cut after its last complete operator, with an open text
// object closed. Nothing when there is no such object or nothing survives.
std::optional<RecoveredContent> RecoverCutContent(const std::string& sourcePath, std::uint32_t number);

// content cut after its last complete operator ("Tj", "re", "Q" ...), and "ET"
// added when a text object is left open.
std::string EndAfterLastOperator(std::string_view content);

}  // namespace mendarix
