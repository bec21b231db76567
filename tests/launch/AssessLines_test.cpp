#include <gtest/gtest.h>

#include "launch/AssessLines.h"

namespace mendarix {
namespace {

// What a tool writes reads back as it was meant, and a line of any other shape
// (a field of the wrong type among them) is passed over, never thrown on.
TEST(AssessLines, WhatTheToolsWriteReadsBackAndAnythingElseIsPassedOver)
{
    EXPECT_EQ(OpenedLine(0, true, 120, true), R"({"candidate":0,"opens":true,"pages":120,"sampled":true})");
    EXPECT_EQ(PageLine(2, 0, 523, 1), R"({"candidate":2,"page":1,"text":523,"complaints":1})");
    EXPECT_EQ(DoneLine(1, 3), R"({"candidate":1,"done":true,"warnings":3})");

    const auto opened = ReadAssessLine(OpenedLine(0, true, 120, true));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->kind, AssessLine::Kind::Opened);
    EXPECT_TRUE(opened->opens && opened->sampled);
    EXPECT_EQ(opened->pages, 120);
    const auto page = ReadAssessLine(PageLine(2, 0, 523, 1));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->kind, AssessLine::Kind::Page);
    EXPECT_EQ(page->candidate, 2u);
    EXPECT_EQ(page->page, 0);
    EXPECT_EQ(page->textCharacters, 523);
    EXPECT_EQ(page->complaints, 1);
    const auto done = ReadAssessLine(DoneLine(1, 3));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->kind, AssessLine::Kind::Done);
    EXPECT_EQ(done->warnings, 3);

    for (const char* other : {"", "warning: something", "[]", R"({"page":1})", R"({"candidate":-1,"done":true})",
                              R"({"candidate":0,"page":"one"})", R"({"candidate":0,"page":0,"text":1})",
                              R"({"candidate":0,"opens":"yes"})", R"({"candidate":0})"})
        EXPECT_FALSE(ReadAssessLine(other)) << other;
}

}  // namespace
}  // namespace mendarix
