#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/ImageControl.h"

namespace mendarix {

// The image component on libpng and libjpeg: loads PNG and JPEG files, saves
// JPEGs. Gray images (with or without alpha, any bit depth) stay gray and save as
// one-component JPEGs; all others save as three-component JPEGs. Transparent
// pixels are laid on white, as a page is.
class CAximagectrl1 : public IImageControl {
public:
    enum TypeCodes { kTypePng = 1, kTypeJpeg = 2 };
    // Images larger than this many pixels are refused rather than decoded.
    static constexpr std::uint64_t kMaxPixels = 100'000'000;

    void Refresh() override {}
    int TypeCode(const std::string& typeName) override;
    int Load(const std::string& path, int typeCode) override;
    void SetQuality(int quality) override { m_quality = quality; }
    int BitsPerPixel() override { return m_bitsPerPixel; }
    int Save(const std::string& path, int typeCode) override;
    int Width() override { return m_width; }
    int Height() override { return m_height; }
    std::string LastError() override { return m_lastError; }

private:
    bool LoadPng(const std::string& path);
    bool LoadJpeg(const std::string& path);
    bool SaveJpeg(const std::string& path);
    bool WriteJpeg(std::FILE* out, const std::string& path);
    int Fail(const std::string& error);

    std::vector<std::uint8_t> m_pixels;   // rows of 1 (gray) or 3 (RGB) bytes per pixel
    int m_components = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    int m_quality = 75;
    std::string m_lastError;
};

}  // namespace mendarix
