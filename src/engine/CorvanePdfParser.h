#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/BinaryFile.h"
#include "engine/Diagnostics.h"
#include "engine/RepairProgress.h"
#include "engine/StandardSecurity.h"
#include "engine/KidsMap.h"
#include "engine/ObjectOffsetMap.h"
#include "engine/PageTreePlan.h"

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
// The class of bytes by the tokens in them, matched as the scan matches them.
ObjectClass ClassifyBytes(std::string_view bytes);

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
    // the failures the user is to see (untouched on a stop). progress may be null.
    bool RepairFile(const std::string& strSource, const std::string& strTarget, RepairProgress* progress,
                    std::string& strError);

    YieldFn m_pfnYield = nullptr;
    void* m_pYieldContext = nullptr;
    // Told what the rebuild met and what it did about it; may be null.
    Diagnostics* m_pDiagnostics = nullptr;

    const TokenMarks& Marks() const { return m_marks; }
    std::uint32_t SkippedObjectStreams() const { return m_nSkippedObjectStreams; }

    // Sources this large or larger are refused: offsets are 32-bit and written as
    // signed decimal numbers.
    static constexpr std::uint64_t kMaxSourceLength = 0x80000000ull;
    // The largest object number a PDF may use. A larger number (or a negative
    // one) is damage: such an object is not copied, such a parent counts as
    // missing, such a kid is not listed. This also keeps the cross-reference
    // table, which has an entry for every number up to the largest, in bounds.
    static constexpr std::uint32_t kMaxObjectNumber = 8388607;
    // What the copied objects may take in the target: this many times the bytes
    // of the source and of what its object streams inflate to, and a little
    // for every object (its line ends, a header for one from a stream).
    static constexpr std::uint64_t kOutputBudgetFactor = 4;
    static constexpr std::uint64_t kOutputPerObject = 64;

private:
    // What CopyObject learnt of one object.
    struct CopiedObject {
        bool valid = false;          // false: out of range, nothing written
        std::uint64_t outPos = 0;    // target offset of the copy
        std::uint32_t number = 0;
        std::uint32_t parent = 65535;
        bool objectStream = false;   // its dictionary names /ObjStm
        bool encryption = false;     // a standard encryption dictionary
    };

    struct ObjectHeader {
        std::uint32_t start = 0;        // source offset where the object begins
        std::uint32_t generation = 0;   // the number just before " obj"
    };

    // The rebuild steps, in run order.
    void WriteHeader();
    void ScanTokens();
    void CopyObjects();
    void BuildPageTree();
    void WriteXref();
    void WriteTrailer();

    // Step 2 helpers.
    std::optional<ObjectHeader> FindObjectStart(std::uint32_t mark) const;
    CopiedObject CopyObject(std::uint32_t start, std::uint32_t length, bool parseOnly, bool wantParent);
    bool ScanPagesNode(std::uint32_t start, std::uint32_t length, std::uint32_t number);
    void ParseKids(std::uint32_t kidsOffset, std::uint32_t length, std::uint32_t number);
    void ReplaceKids(std::uint32_t number, std::string_view text);
    void ReadObjectStream(std::uint32_t start, std::uint32_t end);
    void AddCompressedObject(std::uint32_t number, std::string_view bytes, const StandardSecurity* security);
    const StandardSecurity* Security();
    void RecordNode(const ObjectRow& row);
    bool WithinOutputBudget(std::uint64_t bytes);

    // Step 3 helpers.
    void AdoptListedPages();
    void WritePagesNode(const NodeWrite& node, const std::unordered_set<std::uint32_t>& written);
    void WriteCatalog(std::uint32_t root);
    std::string EncryptedForNewNumber(const std::string& text, const std::string& oldObject);
    std::string ReadSource(std::uint32_t offset, std::size_t count) const;

    void WriteText(const std::string& text);
    void ShowStatus(const char* englishText);
    // Shows index * 100 / total when index > 0 and the percentage changed.
    void ShowProgress(std::uint64_t index, std::uint64_t total, int& lastShown);
    bool Yield() { return m_pfnYield && m_pfnYield(m_pYieldContext); }
    void Diagnose(const char* code, std::uint64_t offset, std::uint32_t object, std::string message)
    {
        if (m_pDiagnostics)
            m_pDiagnostics->Add(code, offset, object, std::move(message));
    }

    BinaryFile m_fileSource;
    BinaryFile m_fileTarget;
    std::uint32_t m_nSourceLength = 0;
    TokenMarks m_marks;

    // Gathered by step 2 for steps 3 and 4.
    std::vector<ObjectRow> m_pageTable;   // every page object, in file order
    std::vector<ObjectRow> m_nodeTable;   // intermediate page-tree nodes, one row per number
    std::unordered_map<std::uint32_t, std::size_t> m_nodeRowOf;
    KidsMap m_kidsMap;
    // What pages inherit from each old node (/Resources, /MediaBox, ...), as source bytes.
    std::unordered_map<std::uint32_t, std::vector<std::string>> m_inheritedEntries;
    ObjectOffsetMap m_objectOffsets;
    std::uint32_t m_nCatalogStart = 0;    // 0 = no catalog found
    std::unordered_set<std::uint32_t> m_catalogNumbers;   // of every object read as a catalog
    // The largest number a copied object refers to: an object the damage took
    // (cut off, zeroed) keeps its number, and no new one may take it.
    std::uint32_t m_nLargestReference = 0;
    void NoteReferences(std::string_view text);
    bool m_bCatalogTextPlain = false;    // m_catalogText came decrypted out of an encrypted stream
    std::optional<StandardSecurity> m_security;   // the key of an encrypted file, when the empty password opens it
    bool m_bSecurityTried = false;
    // The last standard encryption dictionary copied: what a trailer that lost its
    // /Encrypt entry points at. 0 = none.
    std::uint32_t m_nEncryptionNumber = 0;
    std::uint32_t m_nEncryptionGeneration = 0;
    std::uint32_t m_nCatalogLength = 0;
    std::optional<std::string> m_catalogText;   // a catalog read out of an object stream
    std::uint32_t m_nSkippedObjectStreams = 0;  // unreadable: unknown filter, damaged data, too large
    std::size_t m_nInflatedBytes = 0;           // by all object streams so far
    std::uint64_t m_nCopiedObjects = 0;         // asked to be copied so far

    // Set by step 3 for step 4.
    std::uint32_t m_nNewRootNum = 0;
    std::uint32_t m_nCatalogNum = 0;
    std::string m_strCatalogNum;
    std::uint64_t m_nXrefOffset = 0;
    std::uint32_t m_nTrailerSize = 0;

    RepairProgress* m_pProgress = nullptr;
};

}  // namespace mendarix
