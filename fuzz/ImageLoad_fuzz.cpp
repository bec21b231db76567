// libFuzzer target: the image component's load (PNG and JPEG) and JPEG save
// over arbitrary bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "imaging/CAximagectrl1.h"

// Puts the input in a file, because the control loads by path, then tries those same bytes as each
// image type. A load that succeeds goes on to a JPEG save; one that fails has its error read
// instead.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The process id keeps fuzzers running side by side off each other's files.
    static const std::string base = "/dev/shm/mendarix-fuzz-image-" + std::to_string(::getpid());
    const std::string input = base + ".in";
    const std::string output = base + ".jpeg";
    if (FILE* file = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    mendarix::CAximagectrl1 control;
    for (const char* type : {"png", "jpeg"}) {
        if (control.Load(input, control.TypeCode(type)) != 0) {
            control.SetQuality(100);
            control.Save(output, control.TypeCode("jpeg"));
            std::remove(output.c_str());
        } else {
            control.LastError();
        }
    }
    std::remove(input.c_str());
    return 0;
}
