#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mendarix {

// The ciphers and digests the standard security handler is built from, each
// on OpenSSL's or of its own, checked against published test vectors.
enum class CipherDigest { Md5, Sha256, Sha384, Sha512 };

// The digest of data; empty when the library fails to make it.
std::string Digest(CipherDigest kind, std::string_view data);

// RC4 of data under key; empty for an empty key (it has no byte to cycle through).
std::string Rc4(std::string_view key, std::string_view data);

// AES in CBC mode without padding (the caller pads); nothing when it fails,
// or when the key (16 or 32 bytes) or the vector (16) is not of a size AES takes.
std::optional<std::string> AesCbc(bool encrypt, std::string_view key, std::string_view iv, std::string_view data);

}  // namespace mendarix
