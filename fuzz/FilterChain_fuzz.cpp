// Fuzz target: the filter chain (FlateDecode, LZWDecode, ASCIIHexDecode,
// ASCII85Decode, RunLengthDecode in any order, short names too, with and without predictors),
// and a stream object read whole. The first byte picks the filters, the second
// the predictor's columns; the rest is the data.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/StreamDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static constexpr const char* kFilters[] = {
        "/FlateDecode", "/LZWDecode", "/ASCIIHexDecode", "/ASCII85Decode", "[/Fl /LZW]", "[/AHx /Fl]",
        "[/A85 /FlateDecode /LZWDecode]", "[/FlateDecode /FlateDecode]", "/DCTDecode", "[]", "/RunLengthDecode",
        "[/RL /Fl]"};
    if (size < 2)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const char* filter = kFilters[data[0] % (sizeof kFilters / sizeof *kFilters)];
    const std::size_t columns = 1 + data[1] % 64;
    mendarix::InflateDamage damage;
    for (const std::string& parameters :
         {std::string(), "<< /Predictor 12 /Columns " + std::to_string(columns) + " >>",
          "<< /Predictor 2 /Colors 3 /Columns " + std::to_string(columns) + " >>", std::string("<< /EarlyChange 0 >>")})
        if (const auto chain = mendarix::ReadFilterChain(filter, parameters))
            mendarix::DecodeChain(bytes.substr(2), *chain, 1u << 20, &damage);
    mendarix::UndoPngPredictor(bytes.substr(2), columns, 1 + data[1] % 4);
    mendarix::DecodeStreamObject(bytes, 1u << 20, &damage);
    return 0;
}
