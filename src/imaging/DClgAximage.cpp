// The image-only PDF writer: catalog, information dictionary and font first,
// then per page a page object, a content stream and a JPEG image object, then
// the page tree, the cross-reference table and the trailer, in one forward pass.
#include "imaging/DClgAximage.h"

#include "base/HexDigits.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include "files/BinaryFile.h"
#include "imaging/CAximagectrl1.h"
#include "imaging/GuidText.h"

namespace mendarix {
namespace {

// When the output file came into being: its birth time where the file system
// keeps one, else its last write, else the epoch.
std::time_t CreationTime(const std::string& path)
{
    struct statx info {};
    // A failed call gives 0, which FormatPdfDate then writes as the epoch's local date.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0)
        return 0;
    // The mask tells whether the file system filled in the birth time; a filled-in value of 0
    // counts as absent too and falls through to the last write.
    if ((info.stx_mask & STATX_BTIME) && info.stx_btime.tv_sec != 0)
        return static_cast<std::time_t>(info.stx_btime.tv_sec);
    return static_cast<std::time_t>(info.stx_mtime.tv_sec);
}

constexpr const char* kCrLf = "\r\n";

}  // namespace

std::string FormatPdfDate(std::time_t time)
{
    ::tzset();
    // localtime_r need not set the global timezone read below, hence the tzset call before it.
    std::tm local {};
    ::localtime_r(&time, &local);
    char date[40];
    std::snprintf(date, sizeof date, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // timezone: seconds west of UTC in standard time, daylight saving left out.
    const char zone = ::timezone < 0 ? '+' : ::timezone > 0 ? '-' : 'Z';
    return std::string(date) + zone + "''";
}

std::string PadOffset10(const std::string& text)
{
    // The guard also keeps 10 - text.size() from wrapping round, as both are unsigned; a text of
    // 11 digits comes back as it is.
    if (text.empty() || text.size() >= 10)
        return text;
    return std::string(10 - text.size(), '0') + text;
}

std::size_t ContentStreamLength(int width, int height)
{
    // 33 is the count of the fixed characters in the content string WriteImagePdf builds, its two
    // closing newlines included. For 640 x 480 the length is 3 + 3 + 33 = 39. Any change to that
    // string must change this number.
    return std::to_string(width).size() + std::to_string(height).size() + 33;
}

DClgAximage::DClgAximage(std::string tempFolder, std::unique_ptr<IImageControl> control)
    : m_tempFolder(std::move(tempFolder)), m_control(std::move(control))
{
}

// Runs on several threads at once when each call brings its own component, so it may only read the
// writer's members. The result starts as Skipped, and early returns for an unreadable image rely
// on that. A path left in jpegPath is a file that whoever takes the page has to remove.
DClgAximage::PreparedPage DClgAximage::PreparePage(const std::string& imagePath,
                                                   std::unique_ptr<IImageControl> ownControl) const
{
    PreparedPage page;
    page.ownControl = std::move(ownControl);
    // Points at the component itself, not at the unique_ptr, so it stays valid when the page is
    // moved out of a future.
    page.control = page.ownControl ? page.ownControl.get() : m_control.get();
    IImageControl& control = *page.control;
    control.Refresh();
    if (control.Load(imagePath, control.TypeCode("png")) == 0) {
        control.LastError();
        return page;
    }
    control.SetQuality(100);
    control.Refresh();
    // A fresh GUID per page keeps pages encoded side by side from writing to the same file.
    page.jpegPath = m_tempFolder + NewGuidText() + ".jpeg";
    page.bitsPerPixel = control.BitsPerPixel();
    if (control.Save(page.jpegPath, control.TypeCode("jpeg")) == 0) {
        control.LastError();   // the component removed what it had begun
        page.jpegPath.clear();
        return page;
    }
    const int fd = ::open(page.jpegPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A failed load or save costs one page, but this ends the whole writing: WriteImagePdf
        // closes the output and returns false.
        page.result = Preparation::Stop;
        return page;
    }
    struct stat info {};
    const bool measured = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!measured) {
        // A JPEG whose length cannot be read would declare a wrong /Length: skip it.
        std::remove(page.jpegPath.c_str());
        page.jpegPath.clear();
        return page;
    }
    // WriteImagePdf reads this many bytes and gives the page up if it gets fewer.
    page.jpegSize = static_cast<std::uint64_t>(info.st_size);
    page.result = Preparation::Ready;
    return page;
}

// The pages of a writing, made ready in order: up to m_threads of them at
// once on threads of their own, or one by one by the writer's component.
// Pages made ready and never taken (a stop, a failure) have their JPEGs removed.
class DClgAximage::PagesAhead {
public:
    // The window is at least 1 even for m_threads of 0 or less, so that Take has launched the page
    // it is about to wait for.
    explicit PagesAhead(const DClgAximage& writer)
        : m_writer(writer), m_window(writer.m_control ? 1 : static_cast<std::size_t>(std::max(1, writer.m_threads)))
    {
    }
    ~PagesAhead()
    {
        // get() blocks until the task ends, so no task is still reading the writer once this
        // object is gone. A stop therefore takes as long as the pages already under way.
        for (auto& pending : m_pending) {
            try {
                if (PreparedPage page = pending.get(); !page.jpegPath.empty())
                    std::remove(page.jpegPath.c_str());
            } catch (...) {
                // A page that failed left no JPEG of its own to remove.
            }
        }
    }
    // Running tasks hold this object's address, so it must stay where it was built.
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    // Has to be called with 0, 1, 2 and so on without gaps, because the front of the queue is
    // taken to be page index. With a window of 3 and 5 images, Take(0) launches pages 0 to 2,
    // Take(1) page 3, Take(2) page 4, and later calls only wait.
    PreparedPage Take(std::size_t index)
    {
        const std::vector<std::string>& images = m_writer.m_pageImages;
        if (m_writer.m_control)
            return m_writer.PreparePage(images[index], nullptr);
        for (; m_launched < std::min(images.size(), index + m_window); ++m_launched)
            m_pending.push_back(std::async(std::launch::async, [this, path = images[m_launched]] {
                return m_writer.PreparePage(path, std::make_unique<CAximagectrl1>());
            }));
        PreparedPage page = m_pending.front().get();
        m_pending.pop_front();
        return page;
    }

private:
    const DClgAximage& m_writer;
    const std::size_t m_window;
    // Index of the next image to launch; only the thread that calls Take touches it.
    std::size_t m_launched = 0;
    std::deque<std::future<PreparedPage>> m_pending;
};

// Objects 1 to 4 have fixed numbers; each page written takes the next three, for page, content and
// image, so the first has 5 to 7 and the second 8 to 10. An exception while a page is being
// written ends the loop but not the document: the result is still true, and PagesWritten tells how
// many pages got in.
bool DClgAximage::WriteImagePdf(const std::string& outputPath, const std::string& author, const std::string& subject)
{
    m_pagesWritten = 0;
    BinaryFile out;
    ::unlink(outputPath.c_str());   // an existing file is replaced, not written through
    if (!out.OpenForWriting(outputPath))
        return false;
    out.Truncate();

    std::vector<std::string> offsets;   // objects 1 to 4, then 5 and up, as padded text
    std::vector<int> pageNumbers;
    auto line = [&](const std::string& text, const char* end = kCrLf) {
        out.Write(text);
        out.Write(std::string(end));
    };
    // Must be called right before an object's first line, since the table has to point at the
    // object number itself.
    auto record = [&]() { return PadOffset10(std::to_string(out.Position())); };
    // A string of object number as written: in parentheses in the clear,
    // sealed as hex digits.
    auto stringOf = [&](std::uint32_t number, const std::string& bytes) {
        // The object number goes into the encryption, so it must be that of the object the string
        // stands in.
        return m_seal ? "<" + HexDigits(m_seal->encrypt(number, bytes)) + ">" : "(" + bytes + ")";
    };

    line("%PDF-1.2 ");
    offsets.push_back(record());
    for (const char* text : {"1 0 obj", "<<", "/Type /Catalog", "/Pages 4 0 R", "/PageMode /UseOutlines",
                             "/PageLayout /SinglePage", ">>", "endobj"})
        line(text);
    offsets.push_back(record());
    out.Flush();
    // Read back from the output itself; as any old file was unlinked, a birth time is that of this
    // writing.
    const std::string date = FormatPdfDate(CreationTime(outputPath));
    for (const std::string& text :
         {std::string("2 0 obj"), std::string("<<"), "/Producer " + stringOf(2, "Halvorix Private Limited"),
          "/Author " + stringOf(2, author), "/CreationDate " + stringOf(2, "D:" + date), "/Creator " + stringOf(2, ""),
          "/Keywords " + stringOf(2, ""), "/Subject " + stringOf(2, subject), "/Title " + stringOf(2, ""),
          "/ModDate " + stringOf(2, "D:" + date), std::string(">>"), std::string("endobj")})
        line(text);
    offsets.push_back(record());
    for (const char* text : {"3 0 obj", "<<", "/Type /Font", "/Subtype /TrueType", "/Encoding /WinAnsiEncoding",
                             "/FirstChar 32", "/LastChar 255", "/BaseFont /Helvetica", "/Name /F0", ">>", "endobj"})
        line(text);

    // Kept apart from offsets because object 4, the page tree, is written after the pages while
    // its table entry comes before theirs.
    std::vector<std::string> pageOffsets;
    int lastNumber = 4;
    // Being a local, it waits for its tasks and removes untaken JPEGs on every way out, early
    // returns included.
    PagesAhead ahead(*this);
    for (std::size_t index = 0; index < m_pageImages.size(); ++index) {
        if (m_stopRequested && m_stopRequested()) {
            out.Close();
            return false;
        }
        PreparedPage page = ahead.Take(index);
        // A skipped page uses up no object numbers, so the numbering stays without gaps.
        if (page.result == Preparation::Skipped)
            continue;
        if (page.result == Preparation::Stop) {
            out.Close();
            return false;
        }
        // A page that fails half-written is cut off again, so that the tree, the
        // table and /Size only ever name whole pages.
        const std::uint64_t pageStart = out.Position();
        try {
            IImageControl& control = *page.control;
            const int n = lastNumber + 1;
            // This page's three offsets, joined to pageOffsets only once the page is whole; an
            // exception simply drops them.
            std::vector<std::string> written{record()};
            auto size = [&] { return std::to_string(control.Width()) + " " + std::to_string(control.Height()); };
            for (const std::string& text :
                 {std::to_string(n) + " 0 obj", std::string("<<"), std::string("/Type /Page"),
                  std::string("/Parent 4 0 R"), "/MediaBox [0 0 " + size() + " ]", std::string("/Resources <<"),
                  std::string("/Font <<"), std::string("/F0 3 0 R"), std::string(">>"), std::string("/XObject <<"),
                  "/ " + std::to_string(n + 2) + " 0 R", std::string(">>"),
                  std::string("/ProcSet [/PDF /Text /ImageB /ImageC /ImageI]"), std::string(">>"),
                  "/Contents " + std::to_string(n + 1) + " 0 R", std::string(">>"), std::string("endobj")})
                line(text);

            written.push_back(record());
            const int width = control.Width();
            const int height = control.Height();
            // The matrix stretches the image's unit square to width x height, the same size as the
            // MediaBox. The name before Do must match the key under /XObject above.
            const std::string content =
                "/F0 10 Tf\nq\n" + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm\n/ Do\nQ\n\n";
            // Encrypted ahead of the dictionary because /Length comes before the stream and the
            // sealed size may differ from the plain one.
            const std::string sealedContent = m_seal ? m_seal->encrypt(n + 1, content) : std::string();
            line(std::to_string(n + 1) + " 0 obj");
            line("<<");
            line("/Length " + std::to_string(m_seal ? sealedContent.size() : ContentStreamLength(width, height)));
            for (const char* text : {"/Filter []", ">>", "stream"})
                line(text);
            // The plain content ends in newlines of its own that /Length counts; the sealed one
            // gets a newline that /Length leaves out.
            if (m_seal)
                line(sealedContent, "\n");
            else
                out.Write(content);
            line("endstream");
            line("endobj");

            BinaryFile jpeg;
            if (!jpeg.OpenForReading(page.jpegPath)) {
                out.Close();
                return false;
            }
            std::string bytes(page.jpegSize, '\0');
            bytes.resize(jpeg.ReadAt(0, bytes.data(), bytes.size()));
            jpeg.Close();
            // Thrown to the catch below, which cuts this page off and ends the loop.
            if (bytes.size() != page.jpegSize)
                throw FileException("the page JPEG changed while it was copied", 0);
            // Has to come before the dictionary, whose /Length is taken from bytes.
            if (m_seal)
                bytes = m_seal->encrypt(static_cast<std::uint32_t>(n + 2), bytes);
            written.push_back(record());
            // The colour space must agree with the JPEG's components: 8 bits per pixel means one
            // component, anything else three.
            for (const std::string& text :
                 {std::to_string(n + 2) + " 0 obj", std::string("<<"), "/Length " + std::to_string(bytes.size()),
                  std::string("/Filter [/DCTDecode ]"), std::string("/Type /XObject"), std::string("/Subtype /Image"),
                  std::string(page.bitsPerPixel == 8 ? "/ColorSpace /DeviceGray" : "/ColorSpace /DeviceRGB"),
                  "/Width " + std::to_string(width), "/Height " + std::to_string(height),
                  std::string("/BitsPerComponent 8"), std::string("/Name /"), std::string(">>"),
                  std::string("stream")})
                line(text);
            line(bytes, "\n");
            line("endstream");
            line("endobj");
            std::remove(page.jpegPath.c_str());

            // From here on the page counts: its number goes into /Kids, its offsets into the
            // table, and the next page starts after n + 2.
            pageNumbers.push_back(n);
            pageOffsets.insert(pageOffsets.end(), written.begin(), written.end());
            lastNumber = n + 2;
        } catch (...) {
            std::remove(page.jpegPath.c_str());
            out.TruncateTo(pageStart);
            break;
        }
    }

    offsets.push_back(record());
    std::string kids = "/Kids [";
    for (int number : pageNumbers)
        kids += std::to_string(number) + " 0 R ";
    for (const std::string& text : {std::string("4 0 obj"), std::string("<<"), std::string("/Type /Pages"), kids + "]",
                                    "/Count " + std::to_string(pageNumbers.size()), std::string(">>"),
                                    std::string("endobj")})
        line(text);

    // The encryption dictionary last, in the clear as readers take it.
    if (m_seal) {
        // Takes the number after the last page's image; raising lastNumber here lets /Size and
        // /Encrypt below pick it up.
        pageOffsets.push_back(record());
        line(std::to_string(++lastNumber) + " 0 obj");
        line(m_seal->dictionary);
        line("endobj");
    }
    const std::uint64_t xref = out.Position();
    // One more than the highest number, as object 0 counts too: two pages in the clear end at
    // object 10 and give 11, the free entry plus ten offsets.
    const int size = lastNumber + 1;
    line("xref");
    line("0 " + std::to_string(size));
    line("0000000000 65535 f");
    offsets.insert(offsets.end(), pageOffsets.begin(), pageOffsets.end());
    // Each entry must be exactly 20 bytes, as readers seek by multiplication: 10 digits, 8
    // characters for the rest and the CR LF.
    for (const std::string& offset : offsets)
        line(offset + " 00000 n");
    line("trailer");
    line("<<");
    line("/Size " + std::to_string(size));
    line("/Root 1 0 R");
    line("/Info 2 0 R");
    if (m_seal) {
        line("/Encrypt " + std::to_string(lastNumber) + " 0 R");
        line(m_seal->idEntry);
    }
    for (const char* text : {">>", "startxref"})
        line(text);
    line(std::to_string(xref));
    line("%%EOF");
    out.Close();
    // Set only at the end, so a stopped or failed writing leaves the 0 from the start.
    m_pagesWritten = pageNumbers.size();
    return true;
}

}  // namespace mendarix
