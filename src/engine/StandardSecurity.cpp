// The standard security handler, revisions 2 to 6: the file key is worked out
// from the empty password or one given, as the file's user password or its
// owner's, as the handler prescribes, and checked against /U or /O.
#include "engine/StandardSecurity.h"

#include <openssl/evp.h>

#include "base/HexDigits.h"
#include "engine/Ciphers.h"

#include <array>
#include <vector>

#include "engine/DictionaryEntries.h"
#include "engine/PdfSyntax.h"
#include "engine/StreamDecode.h"

namespace mendarix {
namespace {

// With an empty password these 32 bytes stand whole where the padded password goes: at the front
// of the MD5 input for revisions 2 to 4, and again as the text the /U check encrypts. Changing one
// byte changes every key of those revisions.
constexpr unsigned char kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                        0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                        0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Algorithm 2.B of revision 6 (with revision 5, one SHA-256): the hash of a
// password with a salt; userKey is the 48 bytes of /U when an owner password
// is checked, empty when a user password is.
std::string HashOfRevision(int revision, std::string_view password, std::string_view salt, std::string_view userKey)
{
    const std::string passwordAndSalt = std::string(password) + std::string(salt) + std::string(userKey);
    std::string k = Digest(CipherDigest::Sha256, passwordAndSalt);
    if (revision == 5)
        return k;
    for (int round = 0;; ++round) {
        const std::string block = std::string(password) + k + std::string(userKey);
        std::string k1;
        k1.reserve(block.size() * 64);
        for (int i = 0; i < 64; ++i)
            k1 += block;
        const auto e = AesCbc(true, std::string_view(k).substr(0, 16), std::string_view(k).substr(16, 16), k1);
        if (!e || k.size() < 32)
            return {};
        int sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += static_cast<unsigned char>((*e)[static_cast<std::size_t>(i)]);
        k = Digest(sum % 3 == 0 ? CipherDigest::Sha256 : sum % 3 == 1 ? CipherDigest::Sha384 : CipherDigest::Sha512, *e);
        if (round >= 63 && static_cast<unsigned char>(e->back()) <= round + 1 - 32)
            break;
    }
    return k.substr(0, 32);
}

// A password of revisions 2 to 4 as the handler takes it: its first 32 bytes,
// padded with the handler's padding to 32.
std::string Padded(std::string_view password)
{
    std::string padded(password.substr(0, 32));
    padded.append(reinterpret_cast<const char*>(kPadding), 32 - padded.size());
    return padded;
}

// The forms a typed password may take in a file of revisions 2 to 4: as
// typed (UTF-8), and in Latin-1 when it holds letters beyond ASCII that
// Latin-1 has, since those files take their passwords in a one-byte encoding.
std::vector<std::string> OneBytePasswordForms(std::string_view password)
{
    std::vector<std::string> forms{std::string(password)};
    std::string latin1;
    for (std::size_t i = 0; i < password.size(); ++i) {
        const auto c = static_cast<unsigned char>(password[i]);
        if (c < 0x80) {
            latin1 += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < password.size() &&
                   (static_cast<unsigned char>(password[i + 1]) & 0xC0) == 0x80) {
            latin1 += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(password[++i]) & 0x3F));
        } else {
            return forms;   // beyond Latin-1: only as typed
        }
    }
    if (latin1 != password)
        forms.push_back(latin1);
    return forms;
}

// A missing entry and a value that is not a string both come out empty; the length checks in
// OpenWithEmptyPassword then refuse them.
std::string Bytes(const std::vector<DictionaryEntry>& entries, std::string_view key)
{
    const DictionaryEntry* entry = FindEntry(entries, key);
    return entry ? StringBytes(entry->value).value_or(std::string()) : std::string();
}

// Revision 4 names its method in the crypt filter streams use: /StmF names
// an entry of /CF, whose /CFM is /AESV2 for AES.
bool StreamsUseAes(const std::vector<DictionaryEntry>& entries)
{
    const DictionaryEntry* streamFilter = FindEntry(entries, "/StmF");
    const DictionaryEntry* filters = FindEntry(entries, "/CF");
    if (!streamFilter || !filters)
        return false;
    const std::string filtersText = "0 0 obj " + std::string(filters->value);
    const std::vector<DictionaryEntry> named = ReadDictionaryEntries(filtersText);
    // The value of /StmF is itself a name with its slash, so it serves directly as the key to look
    // up: /StmF /StdCF finds the /StdCF entry of /CF.
    const DictionaryEntry* filter = FindEntry(named, streamFilter->value);
    if (!filter)
        return false;
    const std::string filterText = "0 0 obj " + std::string(filter->value);
    const std::vector<DictionaryEntry> method = ReadDictionaryEntries(filterText);
    const DictionaryEntry* cfm = FindEntry(method, "/CFM");
    return cfm && cfm->value == "/AESV2";
}

}  // namespace

std::optional<StandardSecurity> StandardSecurity::Open(std::string_view encryptionDictionary, std::string_view firstId,
                                                       std::string_view password)
{
    // The empty password first: a file it opens needs none, whatever was given.
    std::optional<StandardSecurity> opened = OpenWith(encryptionDictionary, firstId, {});
    if (!opened && !password.empty() && (opened = OpenWith(encryptionDictionary, firstId, password)))
        opened->m_byGivenPassword = true;
    return opened;
}

std::optional<StandardSecurity> StandardSecurity::OpenWith(std::string_view encryptionDictionary,
                                                           std::string_view firstId, std::string_view password)
{
    const std::string text = "0 0 obj " + std::string(encryptionDictionary);
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(text);
    const DictionaryEntry* filter = FindEntry(entries, "/Filter");
    const auto revision = IntegerEntry(entries, "/R");
    if (!filter || filter->value != "/Standard" || !revision || *revision < 2 || *revision > 6)
        return std::nullopt;
    const std::string o = Bytes(entries, "/O"), u = Bytes(entries, "/U");
    StandardSecurity security;
    if (*revision >= 5) {
        // AES-256: the key is unwrapped from /UE with a hash of the user
        // password and /U's key salt, or from /OE with one of the owner
        // password, /O's key salt and /U. A password counts up to 127 bytes.
        const std::string ue = Bytes(entries, "/UE"), oe = Bytes(entries, "/OE");
        if (u.size() < 48)
            return std::nullopt;
        const int r = static_cast<int>(*revision);
        const std::string_view typed = password.substr(0, 127);
        const std::string_view userKey = std::string_view(u).substr(0, 48);
        std::optional<std::string> key;
        if (ue.size() >= 32 && HashOfRevision(r, typed, u.substr(32, 8), {}) == u.substr(0, 32))
            key = AesCbc(false, HashOfRevision(r, typed, u.substr(40, 8), {}), std::string(16, '\0'), ue.substr(0, 32));
        else if (!typed.empty() && o.size() >= 48 && oe.size() >= 32 &&
                 HashOfRevision(r, typed, o.substr(32, 8), userKey) == o.substr(0, 32))
            key = AesCbc(false, HashOfRevision(r, typed, o.substr(40, 8), userKey), std::string(16, '\0'),
                         oe.substr(0, 32));
        if (!key)
            return std::nullopt;
        security.m_fileKey = *key;
        security.m_aes = true;
        security.m_revision5 = true;
        return security;
    }
    if (o.size() < 32 || u.size() < 16)
        return std::nullopt;
    // AESV2 keys are 16 bytes whatever /Length says; an RC4 key of a length
    // outside 40 to 128 bits is taken as 40 bits, as readers take it.
    const bool aes = *revision == 4 && StreamsUseAes(entries);
    const std::optional<std::uint64_t> statedBits = IntegerEntry(entries, "/Length");
    const std::int64_t lengthBits = static_cast<std::int64_t>(statedBits.value_or(40));
    const bool statedLengthHolds = statedBits && lengthBits >= 40 && lengthBits <= 128 && lengthBits % 8 == 0;
    const std::size_t length = aes ? 16
                               : *revision == 2 || lengthBits < 40 || lengthBits > 128
                                   ? 5
                                   : static_cast<std::size_t>(lengthBits / 8);
    const std::int64_t p = [&] {
        const DictionaryEntry* entry = FindEntry(entries, "/P");
        return entry ? std::strtoll(std::string(entry->value).c_str(), nullptr, 10) : 0;
    }();
    // What follows the padded user password in the key's digest.
    std::string keyInputTail = o.substr(0, 32);
    for (int i = 0; i < 4; ++i)
        keyInputTail += static_cast<char>((static_cast<std::uint32_t>(p) >> (8 * i)) & 0xFF);
    keyInputTail += firstId;
    const DictionaryEntry* metadata = FindEntry(entries, "/EncryptMetadata");
    if (*revision >= 4 && metadata && metadata->value == "false")
        keyInputTail += std::string(4, '\xFF');
    const std::string padding(reinterpret_cast<const char*>(kPadding), 32);
    // The file key of `bytes` bytes, when the padded user password opens the file with it.
    auto keyOfUser = [&](const std::string& paddedUser, std::size_t bytes) -> std::optional<std::string> {
        std::string key = Digest(CipherDigest::Md5, paddedUser + keyInputTail).substr(0, bytes);
        if (*revision >= 3)
            for (int i = 0; i < 50; ++i)
                key = Digest(CipherDigest::Md5, key).substr(0, bytes);
        // The check of the user password: /U as this key makes it.
        if (*revision == 2)
            return Rc4(key, padding) == u.substr(0, 32) ? std::optional<std::string>(key) : std::nullopt;
        std::string x = Rc4(key, Digest(CipherDigest::Md5, padding + std::string(firstId)));
        for (int i = 1; i <= 19; ++i) {
            std::string stepKey = key;
            for (char& c : stepKey)
                c = static_cast<char>(c ^ i);
            x = Rc4(stepKey, x);
        }
        return x == u.substr(0, 16) ? std::optional<std::string>(key) : std::nullopt;
    };
    // The padded user password an owner password unlocks from /O.
    auto userOfOwner = [&](const std::string& paddedOwner, std::size_t bytes) {
        std::string hash = Digest(CipherDigest::Md5, paddedOwner);
        if (*revision >= 3)
            for (int i = 0; i < 50; ++i)
                hash = Digest(CipherDigest::Md5, hash);
        const std::string key = hash.substr(0, bytes);
        std::string user = o.substr(0, 32);
        for (int i = *revision == 2 ? 0 : 19; i >= 0; --i) {
            std::string stepKey = key;
            for (char& c : stepKey)
                c = static_cast<char>(c ^ i);
            user = Rc4(stepKey, user);
        }
        return user;
    };
    // The key of `bytes` bytes the password opens the file with, as its user's or its owner's.
    const std::vector<std::string> forms = OneBytePasswordForms(password);
    auto keyOfLength = [&](std::size_t bytes) -> std::optional<std::string> {
        for (const std::string& form : forms)
            if (auto key = keyOfUser(Padded(form), bytes))
                return key;
        if (!password.empty())
            for (const std::string& form : forms)
                if (auto key = keyOfUser(userOfOwner(Padded(form), bytes), bytes))
                    return key;
        return std::nullopt;
    };
    std::optional<std::string> opened = keyOfLength(length);
    // A /Length lost or damaged (a flipped byte: "/Wength 128"): the lengths
    // revisions 3 and 4 allow, tried in turn, as qpdf tries them.
    if (!opened && !aes && *revision >= 3 && !statedLengthHolds)
        for (std::size_t bytes = 5; bytes <= 16 && !opened; ++bytes)
            if (bytes != length && (opened = keyOfLength(bytes)))
                security.m_keyLengthFound = bytes * 8;
    if (!opened)
        return std::nullopt;
    // A /Length no reader takes as it stands (0, 129) opened as 40 bits: said too.
    if (statedBits && !statedLengthHolds && !aes && *revision >= 3 && !security.m_keyLengthFound)
        security.m_keyLengthFound = length * 8;
    security.m_fileKey = *opened;
    security.m_aes = aes;
    return security;
}

std::string StandardSecurity::ObjectKey(std::uint32_t number, std::uint32_t generation) const
{
    if (m_revision5)
        return m_fileKey;
    std::string input = m_fileKey;
    for (int i = 0; i < 3; ++i)
        input += static_cast<char>((number >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i)
        input += static_cast<char>((generation >> (8 * i)) & 0xFF);
    if (m_aes)
        input += "sAlT";
    return Digest(CipherDigest::Md5, input).substr(0, std::min<std::size_t>(m_fileKey.size() + 5, 16));
}

std::string StandardSecurity::Decrypt(std::uint32_t number, std::uint32_t generation, std::string_view data) const
{
    const std::string key = ObjectKey(number, generation);
    if (!m_aes)
        return Rc4(key, data);
    if (data.size() < 32 || data.size() % 16 != 0)
        return {};
    auto plain = AesCbc(false, key, data.substr(0, 16), data.substr(16));
    if (!plain || plain->empty())
        return {};
    // The padding must be what AES-CBC writes (1 to 16 bytes, each its own
    // count): anything else is damage, and nothing is taken for data.
    const auto padding = static_cast<unsigned char>(plain->back());
    if (padding < 1 || padding > 16 || padding > plain->size() ||
        plain->find_first_not_of(static_cast<char>(padding), plain->size() - padding) != std::string::npos)
        return {};
    plain->resize(plain->size() - padding);
    return *plain;
}

std::string StandardSecurity::DecryptBlock(std::uint32_t number, std::uint32_t generation, std::string_view block) const
{
    if (!m_aes || block.size() != 16)
        return {};
    // CBC over one block with a vector of zeros is the block cipher alone.
    return AesCbc(false, ObjectKey(number, generation), std::string(16, '\0'), block).value_or(std::string());
}

std::string StandardSecurity::Encrypt(std::uint32_t number, std::uint32_t generation, std::string_view data) const
{
    const std::string key = ObjectKey(number, generation);
    if (!m_aes)
        return Rc4(key, data);
    // The same bytes always encrypt alike, so that a rebuild is written the
    // same way every time: the vector comes from the key and the data.
    const std::string iv = Digest(CipherDigest::Md5, key + std::string(data)).substr(0, 16);
    std::string padded(data);
    padded.append(16 - padded.size() % 16, static_cast<char>(16 - padded.size() % 16));
    const std::optional<std::string> sealed = AesCbc(true, key, iv, padded);
    return sealed && iv.size() == 16 ? iv + *sealed : std::string();
}

// Takes the entry from /ID onwards and returns the first string of its array, decoded. Without a
// bracket or a complete value the result is empty.
std::string FirstIdBytes(std::string_view idEntry)
{
    const PdfSyntax syntax(idEntry);
    const std::size_t open = idEntry.find('[');
    const std::size_t first = open == std::string_view::npos ? idEntry.size() : syntax.SkipSpace(open + 1);
    if (const auto end = first < idEntry.size() ? syntax.ValueEnd(first) : std::nullopt)
        return StringBytes(idEntry.substr(first, *end - first)).value_or(std::string());
    return {};
}

// Decodes a PDF string, hex or literal, with its delimiters still on. A dictionary or any other
// value gives nullopt, which differs from the empty text of "()".
std::optional<std::string> StringBytes(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '<' && value[1] != '<') {
        bool damaged = false;
        return AsciiHexDecode(value.substr(1), damaged);
    }
    if (value.size() < 2 || value.front() != '(' || value.back() != ')')
        return std::nullopt;
    const std::string_view body = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r') {   // an end of line in a string is one line feed
            out += '\n';
            if (i + 1 < body.size() && body[i + 1] == '\n')
                ++i;
            continue;
        }
        // A backslash that ends the body has nothing to escape and is kept as a byte.
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const char c = body[++i];
        switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case '\r':
            if (i + 1 < body.size() && body[i + 1] == '\n')
                ++i;
            break;   // a line continued
        case '\n': break;
        default:
            if (c >= '0' && c <= '7') {
                int code = c - '0';
                // An octal escape takes up to three digits and stops early at any other byte: \53
                // and \053 both give 43. Values above 255 keep their low eight bits, so \777 gives
                // 255.
                for (int digits = 1; digits < 3 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7';
                     ++digits)
                    code = code * 8 + (body[++i] - '0');
                out += static_cast<char>(code & 0xFF);
            } else {
                out += c;   // \( \) \\ and any other escaped byte stand for themselves
            }
        }
    }
    return out;
}

std::string EncryptStrings(std::string_view text, const StandardSecurity& security, std::uint32_t number,
                           std::uint32_t generation)
{
    return TransformStrings(text, [&](const std::string& bytes) { return security.Encrypt(number, generation, bytes); });
}

std::string TransformStrings(std::string_view text, const std::function<std::string(const std::string&)>& transform)
{
    const PdfSyntax syntax(text);
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const bool hex = c == '<' && at + 1 < text.size() && text[at + 1] != '<';
        if (c == '%') {   // a comment, to the end of its line
            const std::size_t end = text.find_first_of("\r\n", at);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            out += text.substr(at, stop - at);
            at = stop;
            continue;
        }
        if (c != '(' && !hex) {
            out += c;
            at += c == '<' ? 2 : 1;   // "<<" whole
            if (c == '<')
                out += '<';
            continue;
        }
        const auto end = syntax.ValueEnd(at);
        const auto bytes = end ? StringBytes(text.substr(at, *end - at)) : std::nullopt;
        if (!bytes) {   // a string that never closes: the rest as it stands
            out += text.substr(at);
            break;
        }
        out += '<' + HexDigits(transform(*bytes)) + '>';
        at = *end;
    }
    return out;
}

}  // namespace mendarix
