#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mendarix {

// Inflates zlib data (FlateDecode). Nothing when the data does not inflate or
// would inflate past limit bytes; bytes after the end of the zlib stream are ignored.
std::optional<std::string> Inflate(std::string_view data, std::size_t limit);

// Undoes PNG predictors (/Predictor 10 to 15) over rows of `columns` bytes plus
// their filter byte. Nothing when a row's filter type is unknown.
std::optional<std::string> UndoPngPredictor(std::string_view data, std::size_t columns);

}  // namespace mendarix
