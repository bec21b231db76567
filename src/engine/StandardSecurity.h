#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mendarix {

// PDF's standard security handler (RC4 of 40 to 128 bits, AES-128, AES-256),
// opened with the empty user password, the common case of files encrypted only
// to restrict what a reader may do, or with a password the user gave. It gives each object's key, and decrypts
// and encrypts strings and streams with it, so that objects kept in an
// encrypted object stream can be read and written out as plain objects of a
// file that stays encrypted as it was.
class StandardSecurity {
public:
    // Nothing when the dictionary is no standard one of a known revision, or
    // when neither the empty password nor password (UTF-8; empty: none) opens
    // it, as the user's password or the owner's. firstId is the first string
    // of the trailer's /ID, as bytes.
    static std::optional<StandardSecurity> Open(std::string_view encryptionDictionary, std::string_view firstId,
                                                std::string_view password = {});

    // The key length in bits when the dictionary does not state one readers
    // take (its /Length lost, damaged or past the revision's range) and the
    // empty password opened the file with this one: the dictionary written
    // out must then state it. Nothing when its /Length holds.
    std::optional<std::size_t> KeyLengthFound() const { return m_keyLengthFound; }
    // The password given opened it, where the empty one did not.
    bool OpenedByGivenPassword() const { return m_byGivenPassword; }
    // The file key the handler derived, as bytes.
    const std::string& FileKey() const { return m_fileKey; }

    // Empty when the data does not decrypt: AES data of no whole block, or
    // whose padding is not what AES-CBC writes (damage); and when a cipher fails.
    std::string Decrypt(std::uint32_t number, std::uint32_t generation, std::string_view data) const;
    // Empty when a cipher or digest fails.
    std::string Encrypt(std::uint32_t number, std::uint32_t generation, std::string_view data) const;

    // AES (in CBC mode, a vector before the data), not RC4.
    bool UsesAes() const { return m_aes; }
    // One 16-byte block of AES through the cipher alone, without its chaining:
    // what a search for a damaged ciphertext byte decrypts again. Empty for RC4,
    // for a block of another size, or when the cipher fails.
    std::string DecryptBlock(std::uint32_t number, std::uint32_t generation, std::string_view block) const;

private:
    // The key this one password opens the file with.
    static std::optional<StandardSecurity> OpenWith(std::string_view encryptionDictionary, std::string_view firstId,
                                                    std::string_view password);
    std::string ObjectKey(std::uint32_t number, std::uint32_t generation) const;

    std::string m_fileKey;
    bool m_aes = false;
    bool m_revision5 = false;   // AES-256: every object uses the file key itself
    bool m_byGivenPassword = false;
    std::optional<std::size_t> m_keyLengthFound;
};

// The bytes a string value stands for: a literal string with its escapes, or a
// hex string. Nothing for any other value.
std::optional<std::string> StringBytes(std::string_view value);

// The bytes of the first string of an /ID entry ("/ID [<...> <...>]", the key
// and all); empty when it holds none.
std::string FirstIdBytes(std::string_view idEntry);

// An object's text with every string in it changed by transform (given the
// string's bytes), each written as a hex string; the rest byte for byte.
std::string TransformStrings(std::string_view text, const std::function<std::string(const std::string&)>& transform);

// Every string encrypted for object number and generation.
std::string EncryptStrings(std::string_view text, const StandardSecurity& security, std::uint32_t number,
                           std::uint32_t generation);

}  // namespace mendarix
