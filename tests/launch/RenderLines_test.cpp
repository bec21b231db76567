#include <gtest/gtest.h>

#include "launch/RenderLines.h"
#include "launch/ToolProtocol.h"

namespace mendarix {
namespace {

// What the renderer writes reads back as it was meant, pages 1-based; a line
// of any other shape is passed over, never thrown on.
TEST(RenderLines, WhatTheRendererWritesReadsBackAndAnythingElseIsPassedOver)
{
    using Kind = RenderLine::Kind;
    const struct {
        std::string line;
        const char* written;
        Kind kind;
        long value;   // the page count or the page
        long object;
        std::vector<long> holders;
    } cases[] = {
        {PagesLine(120), R"({"pages":120})", Kind::Pages, 120, 0, {}},
        {PagesLine(0), R"({"pages":0})", Kind::Pages, 0, 0, {}},
        {PageDoneLine(6), R"({"page":7})", Kind::Page, 7, 0, {}},
        {LeftOutLine(8, 31), R"({"leftOut":9,"object":31})", Kind::LeftOut, 9, 31, {}},
        {StuckLine(11, {40, 41}), R"({"holders":[40,41],"stuck":12})", Kind::Stuck, 12, 0, {40, 41}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.line, c.written);
        const std::optional<RenderLine> read = ReadRenderLine(c.line);
        ASSERT_TRUE(read) << c.line;
        EXPECT_EQ(read->kind, c.kind) << c.line;
        const long value = c.kind == Kind::Pages ? read->pages : read->page;
        EXPECT_EQ(value, c.value) << c.line;
        EXPECT_EQ(read->object, c.object) << c.line;
        EXPECT_EQ(read->holders, c.holders) << c.line;
    }
    for (const char* other : {"", "page 3", "[]", R"({"page":0})", R"({"page":"one"})", R"({"pages":-1})",
                              R"({"leftOut":2})", R"({"warning":"later"})", R"({"protocol":1})"})
        EXPECT_FALSE(ReadRenderLine(other)) << other;
}

// Every tool's first line names the protocol; no other line does.
TEST(ToolProtocol, TheFirstLineNamesTheProtocol)
{
    EXPECT_EQ(ProtocolLine("Trelvex"), R"({"protocol":1,"tool":"Trelvex"})");
    EXPECT_EQ(ProtocolOf(ProtocolLine("mendarix-engine")), kToolProtocol);
    EXPECT_EQ(ProtocolOf(R"({"protocol":2,"tool":"Trelvex"})"), 2);
    for (const char* other : {"", "protocol 1", R"({"pages":3})", R"({"protocol":"1"})"})
        EXPECT_FALSE(ProtocolOf(other)) << other;
}

}  // namespace
}  // namespace mendarix
