#pragma once

// PDF files built byte for byte for the tests, and the running of the
// independent checkers (qpdf, poppler's tools).
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <zlib.h>

#include "base/HexDigits.h"

namespace mendarix::test {

// A sound PDF: catalog 1, root 2 over two intermediate nodes, `pages` pages
// with a content stream each, one shared font, a proper table and trailer.
// With inherit, the page size and font sit on the root and a /Rotate on node 4,
// and the pages take them from there.
inline std::string SoundPdf(int pages, std::map<int, std::size_t>* offsetsOut = nullptr, bool inherit = false)
{
    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::map<int, std::size_t> offsets;
    auto add = [&](int number, const std::string& body) {
        offsets[number] = pdf.size();
        pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    const int half = pages / 2;
    auto kids = [&](int from, int to) {
        std::string list;
        for (int p = from; p < to; ++p)
            list += std::to_string(10 + 2 * p) + " 0 R ";
        return list;
    };
    add(1, "<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone >>");
    const std::string pageAttributes = "/MediaBox [0 0 300 100] /Resources << /Font << /F1 5 0 R >> >>";
    add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count " + std::to_string(pages) +
               (inherit ? " " + pageAttributes : "") + " >>");
    add(3, "<< /Type /Pages /Parent 2 0 R /Kids [" + kids(0, half) + "] /Count " + std::to_string(half) + " >>");
    add(4, "<< /Type /Pages /Parent 2 0 R /Kids [" + kids(half, pages) + "] /Count " + std::to_string(pages - half) +
               (inherit ? " /Rotate 90" : "") + " >>");
    add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int p = 0; p < pages; ++p) {
        const std::string text = "BT /F1 24 Tf 20 50 Td (Page " + std::to_string(p + 1) + ") Tj ET";
        add(10 + 2 * p, "<< /Type /Page /Parent " + std::string(p < half ? "3" : "4") + " 0 R " +
                            (inherit ? "" : pageAttributes) + " /Contents " + std::to_string(11 + 2 * p) + " 0 R >>");
        add(11 + 2 * p, "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    const std::size_t xref = pdf.size();
    const int size = 12 + 2 * pages;
    pdf += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (int n = 1; n < size; ++n) {
        char entry[32];
        if (offsets.count(n))
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[n]);
        else
            std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    if (offsetsOut)
        *offsetsOut = offsets;
    return pdf;
}

// A PDF of the given objects in the order given, a number perhaps more than
// once, with a proper table and trailer; catalog 1. The table names, of each
// number, the copy `named` gives (its index among that number's copies,
// counted from 0), else the last.
inline std::string PdfOfObjectCopies(const std::vector<std::pair<int, std::string>>& objects,
                                     const std::map<int, int>& named = {})
{
    std::string pdf = "%PDF-1.4\n";
    std::map<int, std::vector<std::size_t>> copies;
    for (const auto& [number, body] : objects) {
        copies[number].push_back(pdf.size());
        pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    const int size = copies.rbegin()->first + 1;
    pdf += "xref\n0 " + std::to_string(size) + "\n";
    for (int n = 0; n < size; ++n) {
        char entry[32];
        const auto which = named.find(n);
        if (!copies.count(n))
            std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
        else
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n",
                          which == named.end() ? copies[n].back() : copies[n][static_cast<std::size_t>(which->second)]);
        pdf += entry;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
}

// A PDF of the given objects (number -> body), with a proper table and trailer; catalog 1.
inline std::string PdfOfObjects(const std::map<int, std::string>& objects)
{
    return PdfOfObjectCopies(std::vector<std::pair<int, std::string>>(objects.begin(), objects.end()));
}

// A stream object's body.
inline std::string StreamBody(const std::string& dictionaryEntries, const std::string& data)
{
    return "<< " + dictionaryEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// bytes as hex digits, two a byte.
inline std::string Hex(const std::string& bytes)
{
    return HexDigits(bytes);
}

// data compressed with zlib (FlateDecode).
// Data with ten bytes in its middle flipped: zlib data that stops decoding part-way.
inline std::string FlippedMidway(std::string data)
{
    for (std::size_t at = data.size() / 2; at < data.size() / 2 + 10 && at < data.size(); ++at)
        data[at] = static_cast<char>(data[at] ^ 0x5A);
    return data;
}

inline std::string Deflate(const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 9);
    packed.resize(size);
    return packed;
}

// A zlib stream of at least `bytes` zero bytes, made in milliseconds whatever
// its size: after a full flush the compressor starts afresh, so every further
// 16 MiB of zeros compresses to the same block, which is repeated. Its checksum
// is left wrong: nothing that decodes it gets that far in time.
inline std::string ZerosZlib(std::uint64_t bytes)
{
    const std::string chunk(16u << 20, '\0');
    auto compressed = [&](bool keepHeader) {
        z_stream stream {};
        deflateInit(&stream, 9);
        std::string out(compressBound(static_cast<uLong>(chunk.size())), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        stream.avail_in = static_cast<uInt>(chunk.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FULL_FLUSH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return keepHeader ? out : out.substr(2);
    };
    std::string data = compressed(true);
    const std::string block = compressed(false);
    for (std::uint64_t made = chunk.size(); made < bytes; made += chunk.size())
        data += block;
    return data + std::string("\x03\x00", 2) + std::string(4, '\0');   // an empty last block, a checksum
}

// Two pages: the first draws one image whose data (50 KB, two layers of
// FlateDecode) decodes to 34 GB, and no renderer looks up from decoding one
// image until it is done, a minute or more; the second page says "Second page".
// sharingPages more pages after them draw the same image.
inline std::string StuckPagePdf(int sharingPages = 0)
{
    const std::string image = Deflate(ZerosZlib(65000ull * 65000 * 8));
    const std::string content = "q 200 0 0 200 0 0 cm /Im1 Do Q";
    const std::string text = "BT /F1 24 Tf 20 100 Td (Second page) Tj ET";
    const auto stuckPage = [](int contents) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im1 4 0 R >> >> "
               "/Contents " + std::to_string(contents) + " 0 R >>";
    };
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "", stuckPage(5),
        "<< /Type /XObject /Subtype /Image /Width 65000 /Height 65000 /BitsPerComponent 16 /ColorSpace /DeviceCMYK "
        "/Filter [/FlateDecode /FlateDecode] /Length " + std::to_string(image.size()) + " >>\nstream\n" + image +
            "\nendstream",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 7 0 R >> >> /Contents 8 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream"};
    std::string kids = "3 0 R 6 0 R";
    for (int i = 0; i < sharingPages; ++i) {   // each with a content stream of its own, drawing the one image
        const int page = static_cast<int>(bodies.size()) + 1;
        const std::string own = "% page " + std::to_string(i + 3) + "\n" + content;
        bodies.push_back(stuckPage(page + 1));
        bodies.push_back("<< /Length " + std::to_string(own.size()) + " >>\nstream\n" + own + "\nendstream");
        kids += " " + std::to_string(page) + " 0 R";
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(2 + sharingPages) + " >>";
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (const std::string& body : bodies) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

// Object `number`: an object stream (FlateDecode) holding the objects given
// by number and body, in number order.
inline std::string ObjectStreamObject(int number, const std::map<int, std::string>& packed)
{
    std::string header, objects;
    for (const auto& [packedNumber, body] : packed) {
        header += std::to_string(packedNumber) + " " + std::to_string(objects.size()) + " ";
        objects += body + "\n";
    }
    const std::string data = Deflate(header + objects);
    return std::to_string(number) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(packed.size()) + " /First " +
           std::to_string(header.size()) + " /Filter /FlateDecode /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream\nendobj";
}

// A PDF 1.5 file whose catalog (1), root (2) and `pages` pages (10, 12, ...)
// live in one compressed object stream (object 3), the file's last object:
// the plain content streams and font come first, and the file ends right after
// the stream's "endobj", as a file cut before its cross-reference stream does.
inline std::string ObjectStreamPdf(int pages)
{
    std::string pdf = "%PDF-1.5\n5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n";
    std::map<int, std::string> packed = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
    std::string kids;
    for (int p = 0; p < pages; ++p) {
        const std::string text = "BT /F1 24 Tf 20 50 Td (Page " + std::to_string(p + 1) + ") Tj ET";
        pdf += std::to_string(11 + 2 * p) + " 0 obj\n" + StreamBody("", text) + "\nendobj\n";
        packed[10 + 2 * p] = "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(11 + 2 * p) + " 0 R >>";
        kids += std::to_string(10 + 2 * p) + " 0 R ";
    }
    packed[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                " /MediaBox [0 0 300 100] /Resources << /Font << /F1 5 0 R >> >> >>";
    return pdf + ObjectStreamObject(3, packed);
}

inline int ExitCode(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        ::pclose(pipe);
    }
    return text;
}

}  // namespace mendarix::test
