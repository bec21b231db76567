#pragma once

#include <span>
#include <string_view>

namespace mendarix {

// One catalog row: the English text is the key; French and German translate it.
struct CatalogRow {
    std::string_view english;
    std::string_view french;
    std::string_view german;
};

// Every row of the program's catalog, in catalog order.
std::span<const CatalogRow> CatalogRows();
// The keys the code looks up on purpose without a row: they stay English.
std::span<const std::string_view> EnglishOnlyKeys();

}  // namespace mendarix
