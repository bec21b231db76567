// The security handler's ciphers and digests against published test vectors,
// and its file keys against those another implementation derives.
#include <gtest/gtest.h>

#include "engine/Ciphers.h"
#include "engine/StandardSecurity.h"

namespace mendarix {
namespace {

// Turns each pair of hex digits into one byte, so "2b7e" becomes 0x2b and 0x7e. An odd last digit
// is dropped, and a pair such as "zz" makes std::stoi throw, which fails the test.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    // Written as i + 1 < size() because size() - 1 would wrap round to a huge number for an empty
    // string.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Digest returns raw bytes and not hex text, so the published values are converted before the
// comparison: the 64 digits of SHA-256 stand for 32 bytes.
TEST(Ciphers, DigestsAsRfc1321AndFips180Give)
{
    EXPECT_EQ(Digest(CipherDigest::Md5, ""), FromHex("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(Digest(CipherDigest::Md5, "abc"), FromHex("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(Digest(CipherDigest::Sha256, "abc"),
              FromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Revision 6 hashes in rounds that switch between SHA-256, SHA-384 and SHA-512. Each is pinned
    // here by itself, since a fault in one would otherwise show only as a wrong file key further
    // down.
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
    // RC4 xors its key stream with the data, so zeros bring out the stream itself. The 32 bytes
    // cover both offsets, 0 to 15 and 16 to 31. The count and character form is needed because a
    // literal of zeros would end at the first one.
    EXPECT_EQ(Rc4(FromHex("0102030405"), std::string(32, '\0')),
              FromHex("b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"));
    // A 16-byte key, the length that the 128-bit dictionaries below call for; the 5-byte key above
    // matches their 40-bit ones.
    EXPECT_EQ(Rc4(FromHex("0102030405060708090a0b0c0d0e0f10"), std::string(16, '\0')),
              FromHex("9ac7cc9a609d1ef7b2932899cde41b97"));
    EXPECT_EQ(Rc4("", "data"), "");
}

// NIST SP 800-38A, F.2.1 and F.2.5: CBC-AES128 and CBC-AES256, two blocks.
TEST(Ciphers, AesCbcAsSp800_38aGives)
{
    const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
    // The first 16-byte block depends on the vector and the second on the ciphertext of the first,
    // so the chaining is tested along with the cipher.
    const std::string plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    struct Case {
        // The key's length alone selects the variant: 32 hex digits are 16 bytes for AES-128, 64
        // are 32 bytes for AES-256.
        const char* key;
        // As long as the plain text, 32 bytes for 32: AesCbc adds no padding of its own.
        const char* cipher;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"},
    };
    for (const Case& c : cases) {
        // The first argument gives the direction, true to encrypt and false to decrypt. Both are
        // checked against the published pair and not against each other, so two errors that cancel
        // out cannot pass.
        EXPECT_EQ(AesCbc(true, FromHex(c.key), iv, plain), FromHex(c.cipher)) << c.key;
        EXPECT_EQ(AesCbc(false, FromHex(c.key), iv, FromHex(c.cipher)), plain) << c.key;
    }
    // Each of these three calls breaks one precondition and keeps the other two, so each refusal
    // has a single cause. A refusal is an empty result, not an exception.
    EXPECT_FALSE(AesCbc(true, std::string(15, 'k'), iv, plain)) << "no key of a size AES takes";
    EXPECT_FALSE(AesCbc(true, std::string(16, 'k'), "short", plain)) << "no vector of a block";
    // The text is 17 bytes, one more than a block. Padding to a multiple of 16 is the caller's
    // task.
    EXPECT_FALSE(AesCbc(true, std::string(16, 'k'), iv, "not a whole block")) << "unpadded data";
}

// The file key of every revision the handler opens, for the empty user
// password (the owner's "owner"), as qpdf 11 derives it from the same
// dictionary and /ID (qpdf --static-id --encrypt "" owner ..., then
// --show-encryption-key): RC4 40 and 128 bits, AES-128 with and without
// encrypted metadata, AES-256 of revisions 5 and 6.
TEST(StandardSecurity, FileKeysOfEveryRevisionAsAnotherImplementationDerivesThem)
{
    // Up to revision 4 the /ID is hashed into the file key, so these bytes belong to the
    // dictionaries below and cannot be changed apart from them.
    const std::string id = FromHex("00112233445566778899aabbccddeeff");
    // Shared by the rows of revisions 3 and 4. The first two of them also have the same /U and the
    // same file key, because choosing AES changes how data is encrypted and not how this key is
    // derived.
    const std::string rc4o = "/O <566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5> /P -4 ";
    // The crypt filter that /StmF and /StrF name for streams and strings; its /CFM picks the
    // cipher. In revision 4 an /EncryptMetadata of false also enters the key's hash, so that row
    // has a /U and a key of its own with the same /O.
    const std::string aes128 = "/CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >> ";
    const std::string aes256 = "/CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >> >> ";
    const struct {
        const char* what;
        // Written as PDF source, the way the dictionary stands in a file, so Open's reading of
        // names, numbers and hex strings is tested as well.
        std::string dictionary;
        // In hex, two digits a byte: 10 digits for 40 bits, 32 for 128 bits and 64 for 256 bits.
        const char* key;
    } cases[] = {
        {"revision 2, RC4 40 bits",
         "<< /Filter /Standard /Length 40 /O <c92422687facee686e373f10b5c7d04738053152f7e2ee30e11c69ec442576ab> /P -4 "
         "/R 2 /U <adb43c8d5c0a904ecd6878928abf0a1ef65fa75e1632b2134005fa3b1d844c68> /V 1 >>",
         "2111f192e0"},
        {"revision 3, RC4 128 bits",
         "<< /Filter /Standard /Length 128 " + rc4o +
             "/R 3 /U <60cb14e897d58381f951427876a780410122456a91bae5134273a6db134c87c4> /V 2 >>",
         "8307780609c4a1fb1c5420a245859290"},
        {"revision 4, AES-128",
         "<< " + aes128 + "/Filter /Standard /Length 128 " + rc4o +
             "/R 4 /StmF /StdCF /StrF /StdCF /U <60cb14e897d58381f951427876a780410122456a91bae5134273a6db134c87c4> /V 4 >>",
         "8307780609c4a1fb1c5420a245859290"},
        {"revision 4, AES-128, metadata in the clear",
         "<< " + aes128 + "/EncryptMetadata false /Filter /Standard /Length 128 " + rc4o +
             "/R 4 /StmF /StdCF /StrF /StdCF /U <f0f7c87fb23817126b08c0e97fa3e2df0122456a91bae5134273a6db134c87c4> /V 4 >>",
         "e1a57bec99de057e248ea1ff6bc9843c"},
        {"revision 5, AES-256",
         "<< " + aes256 +
             "/Filter /Standard /Length 256 /O <1c1eca192a997a578d8080504c2dc7d2599117f4e96d57a80073404b00ce39014b4df999e1ba7537f95ea95c9a4ce62d> "
             "/OE <4cf2f7e4eafb3009559d58c5c67ee9511bfc2132fad1af04b45b5991ad533fc6> /P -4 /Perms <f582e4e29e1daf6900fe36e0653d17fc> "
             "/R 5 /StmF /StdCF /StrF /StdCF /U <2e63fba6ff96c66fcb6f20356a1346c24bd7b83231577776fa8fc9ea3dd3eb73d1a56067e10c87fa7a15b7aaed102d3c> "
             "/UE <afc874fd8863e23e5a84c03a8ef84d3d5955b461c43c8f054f9a980498f29e5e> /V 5 >>",
         "b15e389046560b47bbc952ce84655c7a8d7d64449f1e509eb2f1ed72b0f4305e"},
        {"revision 6, AES-256",
         "<< " + aes256 +
             "/Filter /Standard /Length 256 /O <03536d971a3b565f9bbd955e1b86fc0961018f16003268f6f5bdd097e1d262aa00aea379d50a155c2fc11d9f90b1eaa4> "
             "/OE <5c468fae84f14df7cc6bb24a6b8250e2bdb50265c457d5f38afcfc84a767bd0e> /P -4 /Perms <b94b7548ae174b90eef87574de367e92> "
             "/R 6 /StmF /StdCF /StrF /StdCF /U <049a11ecf7b912655fe0d169a86e657667dc2d2444677b8af37e26b1e8fe9a4f5514fc805b9335619a856c11bac63de1> "
             "/UE <8716658a8d16dc9d402a22386193d36c5171974a2164e312e0e152c566d4967c> /V 5 >>",
         "d6cc67d7996f61eb99b50a6a39f3cf381bc718275bbbefe00a885faeb0d4d234"},
    };
    for (const auto& c : cases) {
        // No password is passed, so this also covers what Open does by default.
        const std::optional<StandardSecurity> security = StandardSecurity::Open(c.dictionary, id);
        ASSERT_TRUE(security) << c.what;
        EXPECT_EQ(security->FileKey(), FromHex(c.key)) << c.what;
        // Another /ID is another file: its key no longer opens what this /U checks.
        if (std::string(c.what).find("AES-256") == std::string::npos) {
            // The same /ID with its bytes in reverse order. The AES-256 rows are left out because
            // revisions 5 and 6 derive their key without the /ID, and another one would still open
            // them.
            EXPECT_FALSE(StandardSecurity::Open(c.dictionary, FromHex("ffeeddccbbaa99887766554433221100")))
                << c.what;
        }
    }
}

// Files whose user password is "sesame" and owner password "keeper" (qpdf
// --static-id --encrypt sesame keeper ..., its keys from
// --show-encryption-key): either password opens each revision with the key
// qpdf derives, a wrong one or the empty one opens none.
TEST(StandardSecurity, UserAndOwnerPasswordsOfEveryRevisionGiveTheKey)
{
    const std::string id = FromHex("c057e692a9f8887081e8d4b9e2d3e2fa");
    // Revisions 3 and 4 share this /O and the /U after it, and therefore expect the same file key.
    const std::string rc4 = "/O <b8d3bdf6e06907f31f25cd9e5d94ca433321f329d62dd92b4cbf0bf166731fa3> /P -4 ";
    const std::string rc4u = "/U <0f4f0ff3ec41851d2279bd0cb4616c430122456a91bae5134273a6db134c87c4> ";
    // Unlike its namesake in the test above, this one already holds /Filter and /Length, so the
    // rows must not add them again.
    const std::string aes256 = "/CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >> >> /Filter /Standard /Length 256 ";
    const struct {
        const char* what;
        std::string dictionary;
        const char* key;
    } cases[] = {
        {"revision 2, RC4 40 bits",
         "<< /Filter /Standard /Length 40 /O <52deea7ccfabb5c0ce3f112ebfbca0f8792fbb4c585777e86b8fcc2c4f1c8042> /P -4 "
         "/R 2 /U <416f4a743a2c0924c09c6f112bf1b70d8ac5fe012439c8526bc34f5b68a3ee94> /V 1 >>",
         "0ca99e4efc"},
        {"revision 3, RC4 128 bits", "<< /Filter /Standard /Length 128 " + rc4 + "/R 3 " + rc4u + "/V 2 >>",
         "a4809d83b862633a8beadde5a68fbe5c"},
        {"revision 4, AES-128",
         "<< /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >> /Filter /Standard /Length 128 " + rc4 +
             "/R 4 /StmF /StdCF /StrF /StdCF " + rc4u + "/V 4 >>",
         "a4809d83b862633a8beadde5a68fbe5c"},
        {"revision 5, AES-256",
         "<< " + aes256 +
             "/O <92200aa66ebc4efa142312b46f71c4d9a2bfadf7176729a31fb723d185e5a9b8ea44e80701456e7c2190f81fd8605671> "
             "/OE <ba8276fabb4570ea5267ab27c8bb2c2603839bb06a51d8e4a85c849820c2b768> /P -4 "
             "/Perms <dfba8ad4f67c5eb3f1e735c615696cca> /R 5 /StmF /StdCF /StrF /StdCF "
             "/U <ecf464921cf483af450055606ba4f0a0aa5fe6c3f1f29b338c0eb33b8490274457305d4bb74af48ef2acc48e40509bb7> "
             "/UE <a6ccd97c9c57aed7ee83031b90ae3d03de88bdd7816c88f08d6b598d08b3d9d4> /V 5 >>",
         "6c2c1de4ddc5bb37f4696c807dc3a3d428e9c87035605515cdd11c9ab5d1860f"},
        {"revision 6, AES-256",
         "<< " + aes256 +
             "/O <8cdab866789eafa49990c716ed7a67009e0e6f4a0f3ee56354120ba528b5194e4b545da57d01a6c8aeac1d526e5daf8b> "
             "/OE <4e8d980e7c6ad910e4b9895a2031fbe967210b2ca9bb6499f7af9bad07243eb9> /P -4 "
             "/Perms <1cb896c7e6ac0f3b23b63f8fe2be45c7> /R 6 /StmF /StdCF /StrF /StdCF "
             "/U <b71dbf96c5c4be2bb4055f865d8770003176d278637da29f1102a07aae47ac3bb4d3c4dd8896aa13477ec0534bbc0e60> "
             "/UE <5da563e535fbc9a71ef918460236d86d256ad05f583630e1060075e93d49cb5a> /V 5 >>",
         "d02c4b0e9526e48a2d428d0e5f5377cb006620eac88db4357b3a5afe814e1e86"},
    };
    for (const auto& c : cases) {
        // Open is not told which kind of password it gets, so it has to try the text both as the
        // user's and as the owner's.
        for (const char* password : {"sesame", "keeper"}) {
            const std::optional<StandardSecurity> security = StandardSecurity::Open(c.dictionary, id, password);
            ASSERT_TRUE(security) << c.what << " with " << password;
            // Both passwords must lead to one key, though by different ways. Up to revision 4 the
            // owner's password recovers the user's from /O; in revisions 5 and 6 /UE and /OE each
            // hold the file key, encrypted for the user and for the owner.
            EXPECT_EQ(security->FileKey(), FromHex(c.key)) << c.what << " with " << password;
        }
        // Near misses: another case, a trailing space, a trailing line break. Open neither folds
        // case nor trims, so a caller that reads a password as a line has to remove the line break
        // first.
        for (const char* password : {"", "Sesame", "sesame ", "keeper\n"})
            EXPECT_FALSE(StandardSecurity::Open(c.dictionary, id, password)) << c.what << " with \"" << password << '"';
    }
}

}  // namespace
}  // namespace mendarix
