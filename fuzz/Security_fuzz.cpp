// Fuzz target: the standard security handler opened with a password (the
// user's or the owner's, else the empty one), then decrypting and encrypting
// with it. Input: the encryption dictionary, a line feed, the first /ID
// string's bytes, a line feed, the password, a line feed, the data.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/StandardSecurity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t first = bytes.find('\n');
    const std::string_view dictionary = bytes.substr(0, first);
    const std::string_view rest = first == std::string_view::npos ? std::string_view() : bytes.substr(first + 1);
    const std::size_t second = rest.find('\n');
    const std::string_view id = rest.substr(0, second);
    const std::string_view after = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);
    const std::size_t third = after.find('\n');
    const std::string_view password = after.substr(0, third);
    const std::string_view payload = third == std::string_view::npos ? std::string_view() : after.substr(third + 1);
    mendarix::StringBytes(dictionary);
    const auto security = mendarix::StandardSecurity::Open(dictionary, id, password);
    if (security) {
        const std::string plain = security->Decrypt(7, 0, payload);
        security->Encrypt(7, 0, plain);
        mendarix::EncryptStrings(dictionary, *security, 3, 0);
    }
    return 0;
}
