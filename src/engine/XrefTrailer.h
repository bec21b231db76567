#pragma once

#include <cstdint>
#include <string_view>

#include "engine/ObjectOffsetMap.h"
#include "engine/RebuildContext.h"
#include "engine/RebuiltIndex.h"
#include "engine/SourceIndex.h"
#include "engine/TokenScan.h"

namespace mendarix {

// Where the cross-reference table went and how many entries it has.
struct XrefTable {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};

// How the rebuild's trailer begins: what the reader of rebuilt files finds it by.
inline constexpr std::string_view kTrailerOpening = "trailer\r\n<<\r\n";

// The cross-reference table over every written object.
XrefTable WriteXref(const RebuildContext& context, const ObjectOffsetMap& written);
// The trailer: the source's /Encrypt and /ID entries as they stand (or the
// encryption dictionary copied, when the trailer lost its entry), /Size and
// /Root, then startxref. What it wrote, with the table's and the objects'
// places, is the rebuilt file's index.
RebuiltIndex WriteTrailer(const RebuildContext& context, const TokenMarks& marks, const SourceIndex& index,
                          std::uint32_t catalog, const XrefTable& xref, const ObjectOffsetMap& written);

}  // namespace mendarix
