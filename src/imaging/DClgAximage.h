#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/ImageControl.h"

namespace mendarix {

// What an image-only PDF is encrypted with when its source was: every string
// and stream of object `number` goes through encrypt, and the encryption
// dictionary is written as an object of its own that the trailer names, beside
// the source's /ID, so that the source's passwords open it.
struct ImagePdfSeal {
    std::function<std::string(std::uint32_t number, const std::string& bytes)> encrypt;
    std::string dictionary;   // "<< /Filter /Standard ... >>"
    std::string idEntry;      // "/ID [<...> <...>]"
};

// Turns the page images a renderer left into an image-only PDF 1.2 file: each
// image is re-encoded as JPEG by the image component and painted to fill its own
// page, one PDF unit per pixel.
class DClgAximage {
public:
    // Temporary page JPEGs go to tempFolder (with a trailing '/'). The image
    // component is CAximagectrl1 unless one is given.
    explicit DClgAximage(std::string tempFolder, std::unique_ptr<IImageControl> control = nullptr);

    // Full paths of the page image files, in page order.
    std::vector<std::string> m_pageImages;
    // Asked before each page; true ends the writing at once, the file
    // unfinished and WriteImagePdf false. May be empty.
    std::function<bool()> m_stopRequested;
    // Set: the file is written encrypted with it; unset: in the clear.
    std::optional<ImagePdfSeal> m_seal;
    // Pages made ready (loaded and encoded as JPEG) side by side, ahead of the
    // page being written, each by an image component of its own; with a
    // component given to the constructor, one page at a time by that one.
    int m_threads = 1;

    // Writes the document. False when the output cannot be created, a temporary
    // page JPEG cannot be opened or a stop was asked for (the file then stays
    // unfinished).
    bool WriteImagePdf(const std::string& outputPath, const std::string& author, const std::string& subject);
    // The pages the last WriteImagePdf wrote: page images that cannot be read are left out.
    std::size_t PagesWritten() const { return m_pagesWritten; }

private:
    enum class Preparation { Ready, Skipped, Stop };
    // A page made ready: its JPEG, and the component that made it, which still
    // holds its image and is asked its size as the page is written.
    struct PreparedPage {
        Preparation result = Preparation::Skipped;
        std::unique_ptr<IImageControl> ownControl;   // the page's own component, when not the writer's
        IImageControl* control = nullptr;
        std::string jpegPath;
        std::uint64_t jpegSize = 0;
        int bitsPerPixel = 0;
    };
    class PagesAhead;
    PreparedPage PreparePage(const std::string& imagePath, std::unique_ptr<IImageControl> ownControl) const;

    std::string m_tempFolder;
    std::unique_ptr<IImageControl> m_control;   // given to the constructor; else each page gets its own
    std::size_t m_pagesWritten = 0;
};

// The date of the information dictionary: local date as YYYYMMDD, then "+", "-"
// or "Z" from the standard time zone's offset (east, west, none), then "''".
std::string FormatPdfDate(std::time_t time);

// "1234" -> "0000001234": texts of 1 to 9 characters get leading zeros to 10.
std::string PadOffset10(const std::string& text);

// The length of a page's content stream for an image of width x height.
std::size_t ContentStreamLength(int width, int height);

}  // namespace mendarix
