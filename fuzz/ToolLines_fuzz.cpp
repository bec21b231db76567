// Fuzz target: what the job reads of a child's output: lines cut from pieces
// of any size (the first byte sets the piece size), each read as the engine
// child's JSON line, as an assessing tool's, as the renderer's and as a
// protocol line.
#include <algorithm>
#include <cstdint>
#include <string>

#include "enginechild/EngineLines.h"
#include "launch/AssessLines.h"
#include "launch/LineSplitter.h"
#include "launch/RenderLines.h"
#include "launch/ToolProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 97;
    mendarix::LineSplitter splitter(
        [](const std::string& line) {
            mendarix::ParseEngineLine(line);
            mendarix::ReadAssessLine(line);
            mendarix::ReadRenderLine(line);
            mendarix::ProtocolOf(line);
        },
        4096);
    for (std::size_t at = 1; at < size; at += piece)
        splitter.Feed(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
    splitter.Finish();
    return 0;
}
