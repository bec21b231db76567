/*
 * Draws 16 random bytes, stamps the version and variant bits into them and prints them as braced
 * hexadecimal text.
 */
#include "imaging/GuidText.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <sys/random.h>

namespace mendarix {

std::string NewGuidText()
{
    std::uint8_t bytes[16];
    // A short read counts as failure too, and the fallback then refills all 16 bytes.
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device device;   // the kernel's source failed: fall back on the library's
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(device());
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);   // version 4: random
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);   // RFC 4122 variant
    // Room for 32 digits, 4 hyphens, 2 braces and the terminating null.
    char text[39];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace mendarix
