// The security handler's ciphers and digests against published test vectors.
#include <gtest/gtest.h>

#include "engine/Ciphers.h"

namespace mendarix {
namespace {

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(Ciphers, DigestsAsRfc1321AndFips180Give)
{
    EXPECT_EQ(Digest(CipherDigest::Md5, ""), FromHex("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(Digest(CipherDigest::Md5, "abc"), FromHex("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(Digest(CipherDigest::Sha256, "abc"),
              FromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(Digest(CipherDigest::Sha384, "abc"),
              FromHex("cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
                      "8086072ba1e7cc2358baeca134c825a7"));
    EXPECT_EQ(Digest(CipherDigest::Sha512, "abc"),
              FromHex("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                      "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"));
}

// RFC 6229: the key stream, as RC4 of zeros gives it, at offsets 0 and 16.
TEST(Ciphers, Rc4AsRfc6229Gives)
{
    EXPECT_EQ(Rc4(FromHex("0102030405"), std::string(32, '\0')),
              FromHex("b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"));
    EXPECT_EQ(Rc4(FromHex("0102030405060708090a0b0c0d0e0f10"), std::string(16, '\0')),
              FromHex("9ac7cc9a609d1ef7b2932899cde41b97"));
    EXPECT_EQ(Rc4("", "data"), "");
}

// NIST SP 800-38A, F.2.1 and F.2.5: CBC-AES128 and CBC-AES256, two blocks.
TEST(Ciphers, AesCbcAsSp800_38aGives)
{
    const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const std::string plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    struct Case {
        const char* key;
        const char* cipher;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AesCbc(true, FromHex(c.key), iv, plain), FromHex(c.cipher)) << c.key;
        EXPECT_EQ(AesCbc(false, FromHex(c.key), iv, FromHex(c.cipher)), plain) << c.key;
    }
    EXPECT_FALSE(AesCbc(true, std::string(15, 'k'), iv, plain)) << "no key of a size AES takes";
    EXPECT_FALSE(AesCbc(true, std::string(16, 'k'), "short", plain)) << "no vector of a block";
    EXPECT_FALSE(AesCbc(true, std::string(16, 'k'), iv, "not a whole block")) << "unpadded data";
}

}  // namespace
}  // namespace mendarix
