// Trelvex1 varnokposter IN OUT: rewrites the PDF IN into OUT with MuPDF, which
// repairs damaged files as it opens them. Pages it could not recover are taken
// out of the page tree (saved as they are, they would be null kids), counts are
// set again, unused objects dropped, encryption kept. The file is written under a
// temporary name and renamed, so a failure leaves no partial OUT. Exit 1 on failure.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "tools/MupdfTools.h"
#include "launch/ToolProtocol.h"
#include "tools/PageRender.h"

namespace {

// Removes kids that are not dictionaries and returns the pages below node,
// writing each node's /Count. A node met again (a loop) counts nothing.
int PruneLostPages(fz_context* ctx, pdf_obj* node, int depth)
{
    if (depth > 256 || pdf_mark_obj(ctx, node))
        return 0;
    int pages = 0;
    fz_var(pages);
    fz_try(ctx)
    {
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        for (int i = pdf_array_len(ctx, kids) - 1; i >= 0; --i) {
            pdf_obj* kid = pdf_array_get(ctx, kids, i);
            if (!pdf_is_dict(ctx, kid)) {
                pdf_array_delete(ctx, kids, i);
            } else if (pdf_dict_get(ctx, kid, PDF_NAME(Kids))) {
                pages += PruneLostPages(ctx, kid, depth + 1);
            } else {
                ++pages;
            }
        }
        pdf_dict_put_int(ctx, node, PDF_NAME(Count), pages);
    }
    fz_always(ctx) { pdf_unmark_obj(ctx, node); }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return pages;
}

// MuPDF's repair reads a damaged encrypted file's objects before it knows which
// of them is the encryption dictionary, and decrypts that one's strings like
// any other: saved so, the file's key would no longer match its /O and /U, and
// no password would open it. They are put back from the security handler the
// file was opened with (for an undamaged file they are the same bytes).
void RestoreEncryptionStrings(fz_context* ctx, pdf_document* doc)
{
    pdf_obj* encrypt = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt));
    if (!doc->crypt || !pdf_is_dict(ctx, encrypt))
        return;
    const bool aes256 = pdf_crypt_revision(ctx, doc->crypt) >= 5;
    auto put = [&](pdf_obj* key, const unsigned char* bytes, std::size_t length) {
        if (bytes)
            pdf_dict_put_string(ctx, encrypt, key, reinterpret_cast<const char*>(bytes), length);
    };
    put(PDF_NAME(O), pdf_crypt_owner_password(ctx, doc->crypt), aes256 ? 48 : 32);
    put(PDF_NAME(U), pdf_crypt_user_password(ctx, doc->crypt), aes256 ? 48 : 32);
    if (aes256) {
        put(PDF_NAME(OE), pdf_crypt_owner_encryption(ctx, doc->crypt), 32);
        put(PDF_NAME(UE), pdf_crypt_user_encryption(ctx, doc->crypt), 32);
    }
}

// The MD5 of the input's bytes: what the rewrite's /ID is made of.
std::array<unsigned char, 16> InputDigest(const std::string& input)
{
    std::array<unsigned char, 16> digest{};
    fz_md5 md5;
    fz_md5_init(&md5);
    if (std::FILE* in = std::fopen(input.c_str(), "rb")) {
        unsigned char buffer[1 << 16];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            fz_md5_update(&md5, buffer, got);
        std::fclose(in);
    }
    fz_md5_final(&md5, digest.data());
    return digest;
}

// An input without an /ID would get one of MuPDF's, both halves from the
// clock: it gets one made of its bytes instead, before the saving.
void GiveIdWhenMissing(fz_context* ctx, pdf_document* doc, const std::array<unsigned char, 16>& digest)
{
    pdf_obj* trailer = pdf_trailer(ctx, doc);
    if (pdf_is_array(ctx, pdf_dict_get(ctx, trailer, PDF_NAME(ID))))
        return;
    pdf_obj* id = pdf_dict_put_array(ctx, trailer, PDF_NAME(ID), 2);
    for (int half = 0; half < 2; ++half)
        pdf_array_push_string(ctx, id, reinterpret_cast<const char*>(digest.data()), digest.size());
}

// The end (one past) of the string token at text[at], a hex string or a
// literal one with its escapes and balanced parentheses; npos when there is none.
std::size_t StringEnd(const std::string& text, std::size_t at)
{
    if (at >= text.size())
        return std::string::npos;
    if (text[at] == '<') {
        const std::size_t end = text.find('>', at);
        return end == std::string::npos ? end : end + 1;
    }
    if (text[at] != '(')
        return std::string::npos;
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0)
            return i + 1;
    }
    return std::string::npos;
}

std::string Hex(const std::string& bytes)
{
    std::string hex;
    char digits[3];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", c);
        hex += digits;
    }
    return hex;
}

// MuPDF gives a saved file's /ID a new second half, random, so two rewrites
// of one file would differ. The second half becomes the MD5 of the input
// instead: the same input, the same bytes. The first half, which an encrypted
// file's key depends on, stays as it was (firstId, as the document holds
// it). The trailer after the table is written again (no offset points past
// its start), whichever form MuPDF gave the strings (hex, or literal when the
// bytes happen to be mostly printable).
void MakeIdRepeatable(const std::string& firstId, const std::array<unsigned char, 16>& digest, const std::string& written)
{
    std::FILE* out = std::fopen(written.c_str(), "r+b");
    if (!out)
        return;
    // The trailer (or the cross-reference stream's dictionary) is near the end.
    std::fseek(out, 0, SEEK_END);
    const long size = std::ftell(out);
    const long from = size > (1L << 20) ? size - (1L << 20) : 0;
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    std::fseek(out, from, SEEK_SET);
    tail.resize(std::fread(tail.data(), 1, tail.size(), out));
    const std::size_t id = tail.rfind("/ID");
    std::size_t open = id == std::string::npos ? id : tail.find_first_not_of(" \t\r\n", id + 3);
    if (open != std::string::npos && tail[open] == '[') {
        const std::size_t first = tail.find_first_not_of(" \t\r\n", open + 1);
        const std::size_t firstEnd = StringEnd(tail, first);
        const std::size_t second = firstEnd == std::string::npos ? firstEnd : tail.find_first_not_of(" \t\r\n", firstEnd);
        const std::size_t secondEnd = StringEnd(tail, second);
        const std::size_t close = secondEnd == std::string::npos ? secondEnd : tail.find_first_not_of(" \t\r\n", secondEnd);
        if (close != std::string::npos && tail[close] == ']') {
            const std::string ids = "[<" + Hex(firstId) + "><" +
                                    Hex(std::string(reinterpret_cast<const char*>(digest.data()), digest.size())) + ">]";
            tail = tail.substr(0, open) + ids + tail.substr(close + 1);
            std::fseek(out, from, SEEK_SET);
            std::fwrite(tail.data(), 1, tail.size(), out);
            std::fflush(out);
            if (::ftruncate(::fileno(out), from + static_cast<long>(tail.size())) != 0)
                std::fprintf(stderr, "Trelvex1: the rewrite's /ID could not be made repeatable\n");
        }
    }
    std::fclose(out);
}

}  // namespace

int Trelvex1Main(int argc, char** argv)
{
    if (argc != 4 || std::strcmp(argv[1], mendarix::kToolToken) != 0) {
        std::fprintf(stderr, "usage: Trelvex1 varnokposter IN.pdf OUT.pdf\n");
        return 2;
    }
    const std::string input = argv[2];
    const std::string output = argv[3];
    const std::string temporary = output + ".part";

    const std::array<unsigned char, 16> digest = InputDigest(input);
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return 1;
    pdf_document* doc = nullptr;
    std::string firstId;   // outside the try: a longjmp out of it runs no destructor
    int pages = 0;
    fz_var(doc);
    fz_var(pages);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, input.c_str());
        // Unlocked, the file is written again encrypted as it was: its
        // dictionary and key are kept (PDF_ENCRYPT_KEEP).
        mendarix::UnlockWithJobPassword(ctx, &doc->super);
        pdf_count_pages(ctx, doc);   // builds the page map, repairing the file when it must
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
        pages = root ? PruneLostPages(ctx, root, 0) : 0;
        if (pages == 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "no page survived");
        RestoreEncryptionStrings(ctx, doc);
        GiveIdWhenMissing(ctx, doc, digest);
        pdf_obj* first = pdf_array_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(ID)), 0);
        firstId.assign(pdf_to_str_buf(ctx, first), pdf_to_str_len(ctx, first));
        pdf_write_options options = pdf_default_write_options;
        options.do_garbage = 1;
        options.do_encrypt = PDF_ENCRYPT_KEEP;
        pdf_save_document(ctx, doc, temporary.c_str(), &options);
        MakeIdRepeatable(firstId, digest, temporary);
    }
    fz_always(ctx) { pdf_drop_document(ctx, doc); }
    fz_catch(ctx)
    {
        std::fprintf(stderr, "Trelvex1: cannot rewrite %s: %s\n", input.c_str(), fz_caught_message(ctx));
        std::remove(temporary.c_str());
        fz_drop_context(ctx);
        return 1;
    }
    fz_drop_context(ctx);
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
