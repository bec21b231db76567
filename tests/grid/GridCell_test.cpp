/*
 * Checks how grid cells turn values into what they show, and how a row's state colours its cells.
 * The conversion of text to a number is tested alone first, then through an integer cell.
 * Recording cells from the test support note the texts shown and the redraws, so a value that was
 * ignored can be told from one that was taken.
 */
#include <gtest/gtest.h>

#include "grid/GridCell.h"
#include "TestSupport.h"

namespace mendarix {
namespace {

// Blanks around the number and a sign are allowed, but the whole text has to be one number within
// 32 bits: 2147483647 passes, 2147483648 does not, and the long row of nines would overflow 64
// bits too.
TEST(ParseCellInteger, AcceptsWholeNumbersOnly)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {"37", true, 37},           {" 42 ", true, 42},          {"-5", true, -5},
        {"+7", true, 7},            {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},   {"99999999999999999999", false, 0},
        {"", false, 0},             {" ", false, 0},             {"-", false, 0},
        {"Step 1 of 5 ", false, 0}, {"12abc", false, 0},         {"Fail", false, 0},
        {"3.5", false, 0},
    };
    for (const Case& c : cases) {
        std::int32_t value = 0;
        EXPECT_EQ(ParseCellInteger(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(GridCell, IntegerCellConvertsTextOrIgnoresIt)
{
    test::RecordingCell<ProgressCell> progress;
    progress.SetValue(std::int32_t{40});
    progress.SetValue(std::string("Step 2 of 5 "));   // does not convert: ignored, no redraw
    progress.SetValue(std::string("Fail"));
    EXPECT_TRUE(progress.IsIntegerCell());
    EXPECT_EQ(progress.Number(), 40);
    progress.SetValue(std::string(" 55"));
    EXPECT_EQ(progress.Number(), 55);
    // Only the two accepted values were shown, " 55" as 55 without its blank.
    EXPECT_EQ(progress.m_shown, (std::vector<std::string>{"40", "55"}));
}

TEST(GridCell, TextCellTakesAnyValueAndRedrawsOnlyWhenAsked)
{
    test::RecordingCell<> status;
    status.SetValue(std::string("Pending.."), false);
    EXPECT_EQ(status.m_nRedraws, 0);
    status.SetValue(std::int32_t{12});
    EXPECT_FALSE(status.IsIntegerCell());
    EXPECT_EQ(status.Text(), "12");
    status.SetTextColor(kColorFailed);
    EXPECT_EQ(status.TextColor(), kColorFailed);
    // One redraw for the integer and one for the colour; the text set with false added none.
    EXPECT_EQ(status.m_nRedraws, 2);
}

// The job says how a row stands; the grid gives the state its colours, and
// every cell carries the state for front ends to read.
TEST(GridRow, EachStateHasItsColoursOnAllFourCells)
{
    test::RecordingRows rows;
    auto& cells = rows.Add("/in/a.pdf");
    const GridRow& row = cells.cells;
    const struct {
        RowState state;
        // The link differs from the text in one state only: a repaired row keeps its link in the
        // working colour.
        Rgb text, link;
    } cases[] = {
        {RowState::Working, kColorWorking, kColorWorking},
        {RowState::Repaired, kColorRepaired, kColorWorking},
        {RowState::Failed, kColorFailed, kColorFailed},
        {RowState::Waiting, kColorWaiting, kColorWaiting},
    };
    for (const auto& c : cases) {
        row.SetState(c.state);
        for (const GridCell* cell : {static_cast<const GridCell*>(row.source), static_cast<const GridCell*>(row.status),
                                     static_cast<const GridCell*>(row.progress)}) {
            EXPECT_EQ(cell->TextColor(), c.text);
            EXPECT_EQ(cell->State(), c.state);
        }
        EXPECT_EQ(row.link->TextColor(), c.link);
        EXPECT_EQ(row.link->State(), c.state);
    }
}

}  // namespace
}  // namespace mendarix
