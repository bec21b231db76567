#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/RebuildContext.h"

namespace mendarix {

// Where the token scan found its byte tokens in the source (offsets in file order).
struct TokenMarks {
    std::vector<std::uint32_t> m_lstEndObjEnds;   // just past every "endobj"
    std::vector<std::uint32_t> m_lstObjMarks;     // every " obj"
    std::vector<std::uint32_t> m_lstPagesMarks;   // every "/Pages"
    std::vector<std::uint32_t> m_lstPageMarks;    // every "/Page" that is not "/Pages"
    std::uint32_t m_nCatalogMark = 0;             // first "/Catalog"; 0 = none
    std::uint32_t m_nEncryptMark = 0;             // last "/Encrypt"; 0 = none
    std::uint32_t m_nIdMark = 0;                  // last "/ID[" or "/ID "; 0 = none

    // Just past the first "endobj" after offset; 0 when there is none.
    std::uint32_t EndobjEndAfter(std::uint32_t offset) const;
    // Whether the first "/Page" token (not "/Pages") after from lies before to.
    bool PageTokenBetween(std::uint32_t from, std::uint32_t to) const;
    // The same of the "/Pages" tokens.
    bool PagesTokenBetween(std::uint32_t from, std::uint32_t to) const;
    // Where the last "/Encrypt" and the last "/ID" entry begin; nothing when
    // the source holds none.
    std::optional<std::uint32_t> EncryptEntry() const { return OffsetOrNone(m_nEncryptMark); }
    std::optional<std::uint32_t> IdEntry() const { return OffsetOrNone(m_nIdMark); }
    // Whether the "/Catalog" token lies between from and to.
    bool CatalogTokenBetween(std::uint32_t from, std::uint32_t to) const
    {
        return from < m_nCatalogMark && m_nCatalogMark < to;
    }

private:
    static std::optional<std::uint32_t> OffsetOrNone(std::uint32_t mark)
    {
        return mark == 0 ? std::nullopt : std::optional<std::uint32_t>(mark);
    }
};

// The scan stage: one pass over the source recording where the byte tokens
// lie. A stop leaves the marks found so far.
TokenMarks ScanTokens(const RebuildContext& context);

// How a copied object is taken, by the byte tokens it holds: as the catalog
// first, else as a page, else as a page-tree node. The one rule for plain
// objects and for objects read out of object streams.
struct ObjectClass {
    bool catalog = false;
    bool page = false;
    bool node = false;
    bool holdsPages = false;   // a "/Pages" in it: read for the tree, never copied
};
ObjectClass ClassifyObject(bool catalogToken, bool pageToken, bool pagesToken);
// The class of bytes by the tokens in them, matched as the scan matches them;
// catalog, when given, says whether they are the catalog instead of their
// "/Catalog" token.
ObjectClass ClassifyBytes(std::string_view bytes, std::optional<bool> catalog = std::nullopt);

}  // namespace mendarix
