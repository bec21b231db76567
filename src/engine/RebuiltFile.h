#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/RebuildObjects.h"
#include "engine/RebuiltIndex.h"
#include "engine/StandardSecurity.h"
#include "files/BinaryFile.h"
#include "files/FileMapping.h"

namespace mendarix {

// A PDF as the structural rebuild writes it, read back: its one classic
// cross-reference table and trailer at the end, and any object's text by number.
class RebuiltFile : public RebuildObjects {
public:
    // False when the file cannot be read or holds no table and trailer a
    // reader takes (read by tokens: the trailer carries source bytes, the /ID,
    // which may hold any text). password is what opens it when encrypted,
    // beside the empty one (Security).
    bool Open(const std::string& path, std::string password = {});
    // The index its writer knows, in place of the one its table gave, which
    // places every object alike (RebuiltIndex::SameLayout).
    void KeepWrittenIndex(RebuiltIndex written) { m_index = std::move(written); }

    const RebuiltIndex& Index() const { return m_index; }
    std::uint64_t Length() const { return m_length; }
    std::uint64_t XrefOffset() const { return m_index.xrefOffset; }
    std::uint32_t Size() const override { return m_index.size; }   // the trailer's /Size
    std::optional<std::uint32_t> RootNumber() const override { return m_index.root; }
    bool Encrypted() const { return !m_index.encryptEntry.empty(); }   // the trailer names an encryption dictionary
    // The trailer's entries taken from the source (/Encrypt and /ID, or
    // nothing), as they stand, each followed by its line end.
    std::string SourceTrailerEntries() const;
    // The encryption dictionary the trailer names (inline or by reference),
    // as text; empty when there is none.
    std::string EncryptionDictionary() const;
    // The trailer's "/ID [...]" entry as it stands; empty when there is none.
    std::string IdEntry() const { return m_index.idEntry; }
    // The key of an encrypted rebuild, when the empty password or the one it
    // was opened with opens it.
    std::optional<StandardSecurity> Security() const;

    bool Holds(std::uint32_t number) const override { return Find(number) != nullptr; }
    std::vector<std::uint32_t> Numbers() const override;
    std::string ObjectText(std::uint32_t number, std::size_t limit = 1 << 20) const override;
    std::string ObjectBytes(std::uint32_t number, std::size_t from, std::size_t count) const override;

    // The page-tree objects' dictionaries the reading back kept, handed to
    // the salvage's walk of the same tree so that it does not read them again.
    using TreeDictionaries = std::unordered_map<std::uint32_t, std::unique_ptr<const TreeDictionary>>;
    void KeepTreeDictionaries(TreeDictionaries kept) { m_treeDictionaries = std::move(kept); }
    const TreeDictionary* KeptTreeDictionary(std::uint32_t number) const override;

    void KeepToldPlainStreams(ToldPlainStreams told) { m_toldPlainStreams = std::move(told); }
    std::optional<bool> ToldWholePlainStream(std::uint32_t number) const override;

    void KeepToldReferences(NumberSet referenced) { m_toldReferences = std::move(referenced); }
    const NumberSet* ToldReferences() const override { return m_toldReferences ? &*m_toldReferences : nullptr; }

    const BinaryFile& File() const { return m_file; }

private:
    // Reads through mappings of pieces of the file: the bytes wanted are
    // copied once, from where the kernel keeps them, and nothing else of the
    // piece is touched (the data of the streams between two objects is not
    // read for them). A few pieces stay mapped, so that the walk from the
    // pages to their fonts and back finds its pieces again. Where the system
    // maps nothing, the file is read.
    std::size_t ReadNear(std::uint64_t offset, char* out, std::size_t count) const;
    // count bytes from offset on, fewer at the file's end.
    std::string ReadString(std::uint64_t offset, std::size_t count) const;
    struct Piece {
        std::uint64_t start = 0;
        FileMapping mapping;
        std::uint64_t lastUse = 0;
    };
    const Piece* PieceHolding(std::uint64_t offset) const;

    BinaryFile m_file;
    mutable std::array<Piece, 8> m_pieces;
    mutable std::uint64_t m_pieceUses = 0;
    std::uint64_t m_length = 0;
    std::string m_password;
    RebuiltIndex m_index;
    const RebuiltIndex::Extent* Find(std::uint32_t number) const
    {
        return number < m_index.objects.size() && m_index.objects[number].inUse ? &m_index.objects[number] : nullptr;
    }
    TreeDictionaries m_treeDictionaries;
    ToldPlainStreams m_toldPlainStreams;
    std::optional<NumberSet> m_toldReferences;
};

// The number of a reference value "12 0 R"; nothing for any other value.
std::optional<std::uint32_t> ReferenceNumber(std::string_view value);

// The numbers a value refers to: one reference, or an array of them ("[3 0 R 5 0 R]").
std::vector<std::uint32_t> ReferencesIn(std::string_view value);

}  // namespace mendarix
