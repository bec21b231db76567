/*
 * Checks text for valid UTF-8 and writes raw bytes as base64. The check walks from one sequence to
 * the next, letting the lead byte set the length and the range of the second byte, and stops at
 * the first bad one. Nothing is kept between calls, and empty input is valid text and gives empty
 * base64.
 */
#include "jobs/JsonText.h"


namespace mendarix {
namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at)
{
    // Where char is signed, 0xC3 would otherwise compare as a negative number and pass for ASCII.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;   // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;    // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;   // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;   // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off by the end of the text is refused before its
    // later bytes are read.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

}  // namespace

bool IsValidUtf8(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string Base64(const std::string& bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        // A lone last byte 'M' (0x4D) becomes 0x4D0000, whose top two groups are 19 and 16:
        // "TQ==".
        unsigned value = static_cast<unsigned char>(bytes[at]) << 16;
        if (left > 1)
            value |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        if (left > 2)
            value |= static_cast<unsigned char>(bytes[at + 2]);
        out += kDigits[(value >> 18) & 63];
        out += kDigits[(value >> 12) & 63];
        out += left > 1 ? kDigits[(value >> 6) & 63] : '=';
        out += left > 2 ? kDigits[value & 63] : '=';
    }
    return out;
}

}  // namespace mendarix
