#pragma once

#include <string>

namespace mendarix {

// The operations the image-only PDF writer needs of an image component: load a
// page image, re-encode it as JPEG, and measure it. One image is loaded at a time.
class IImageControl {
public:
    virtual ~IImageControl() = default;
    virtual void Refresh() = 0;
    // The component's code for a file type name ("png", "jpeg"); 0 for unknown.
    virtual int TypeCode(const std::string& typeName) = 0;
    virtual int Load(const std::string& path, int typeCode) = 0;   // 0 = failure
    virtual void SetQuality(int quality) = 0;                       // of the next JPEG save
    // 8 for a gray image (saved as a one-component JPEG); 24 or 32 otherwise.
    virtual int BitsPerPixel() = 0;
    // A new file at path (never one that was there, nor through a link);
    // 0 = failure, with nothing left at path of what it began.
    virtual int Save(const std::string& path, int typeCode) = 0;
    virtual int Width() = 0;
    virtual int Height() = 0;
    virtual std::string LastError() = 0;
};

}  // namespace mendarix
