/*
 * Digests and AES-CBC go through OpenSSL's EVP calls, while RC4 is worked out here byte by byte.
 * The functions share no state, and each returns its result as a new string.
 */
#include "engine/Ciphers.h"

#include <openssl/evp.h>

#include <array>

namespace mendarix {

std::string Digest(CipherDigest kind, std::string_view data)
{
    const EVP_MD* md = kind == CipherDigest::Md5      ? EVP_md5()
                       : kind == CipherDigest::Sha256 ? EVP_sha256()
                       : kind == CipherDigest::Sha384 ? EVP_sha384()
                                                      : EVP_sha512();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), out, &size, md, nullptr) != 1)
        return {};
    // OpenSSL sets size to the digest's real length, 16 bytes for MD5 and 64 for SHA-512, so the
    // unused tail of out is dropped.
    return std::string(reinterpret_cast<const char*>(out), size);
}

std::string Rc4(std::string_view key, std::string_view data)
{
    // The key schedule's i % key.size() would divide by zero.
    if (key.empty())
        return {};
    std::array<unsigned char, 256> s;
    for (int i = 0; i < 256; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    // A short key repeats: with 5 bytes, i = 5 takes key[0] again.
    for (std::size_t i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::string out(data);
    std::size_t i = 0, j = 0;
    // XOR with the key stream undoes itself, so the same call encrypts and decrypts.
    for (char& c : out) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        c = static_cast<char>(c ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

std::optional<std::string> AesCbc(bool encrypt, std::string_view key, std::string_view iv, std::string_view data)
{
    // OpenSSL takes both lengths from the cipher, not from the views, and would read past a
    // shorter one.
    if ((key.size() != 16 && key.size() != 32) || iv.size() != 16)
        return std::nullopt;
    const EVP_CIPHER* cipher = key.size() == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context)
        return std::nullopt;
    std::string out(data.size() + 32, '\0');
    int written = 0, last = 0;
    // With padding off, the final step fails unless data is a multiple of 16 bytes: 20 bytes give
    // nullopt.
    const bool done =
        EVP_CipherInit_ex(context, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                          reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) == 1 &&
        EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
        EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                         reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) == 1 &&
        EVP_CipherFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + written, &last) == 1;
    // Reached whether or not the chain succeeded, so the context is freed on both paths.
    EVP_CIPHER_CTX_free(context);
    if (!done)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

}  // namespace mendarix
