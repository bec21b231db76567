#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "GridCell.h"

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
};

// One page object or intermediate page-tree node found in the source.
struct ObjectRow {
    std::uint32_t number = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t parent = 0;
};

// The structural rebuild: turns one damaged PDF into a new one by finding the
// surviving objects through fixed byte tokens, copying them unchanged and writing
// a new page tree, catalog, cross-reference table and trailer.
//
// One object serves one attempt: construct, set the yield callback, call
// RepairFile once, destroy.
class CCorvanePdfParser {
public:
    CCorvanePdfParser() = default;
    virtual ~CCorvanePdfParser() = default;
    CCorvanePdfParser(const CCorvanePdfParser&) = delete;
    CCorvanePdfParser& operator=(const CCorvanePdfParser&) = delete;

    // Rebuilds strSource into strTarget. True when the target was written
    // completely and no stop was asked for; otherwise false, with strError set for
    // the failures the user is to see (untouched on a stop). The cells may be null.
    bool RepairFile(const std::string& strSource, const std::string& strTarget, GridCell* statusItem,
                    GridCell* progressItem, std::string& strError);

    YieldFn m_pfnYield = nullptr;
    void* m_pYieldContext = nullptr;

    const TokenMarks& Marks() const { return m_marks; }

    // Sources this large or larger are refused: offsets are 32-bit and written as
    // signed decimal numbers.
    static constexpr std::uint64_t kMaxSourceLength = 0x80000000ull;

private:
    // The rebuild steps, in run order.
    void WriteHeader();
    void ScanTokens();
    void CopyObjects();
    void BuildPageTree();
    void WriteXref();
    void WriteTrailer();

    void WriteText(const std::string& text);
    void ShowStatus(const char* englishText);
    // Shows index * 100 / total when index > 0 and the percentage changed.
    void ShowProgress(std::uint64_t index, std::uint64_t total, int& lastShown);
    bool Yield() { return m_pfnYield && m_pfnYield(m_pYieldContext); }

    BinaryFile m_fileSource;
    BinaryFile m_fileTarget;
    std::uint32_t m_nSourceLength = 0;
    TokenMarks m_marks;
    std::vector<ObjectRow> m_pageTable;
    std::vector<ObjectRow> m_nodeTable;

    GridCell* m_pStatusItem = nullptr;
    GridCell* m_pProgressItem = nullptr;
};

}  // namespace mendarix
