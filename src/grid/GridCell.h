#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "localization/Message.h"

namespace mendarix {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// How a row stands. The job says which; the grid gives each state its colours
// (GridRow::SetState), and front ends read the state, never a colour.
enum class RowState { Waiting, Working, Repaired, Failed };

inline constexpr Rgb kColorWaiting{147, 147, 255};
inline constexpr Rgb kColorWorking{0, 0, 255};
inline constexpr Rgb kColorRepaired{0, 255, 0};
inline constexpr Rgb kColorFailed{255, 0, 0};

// One cell of a progress row. The job writes values, messages and colours; the
// front end (window grid, terminal, test recorder) shows them in Redraw(),
// rendering a message in its own language.
//
// A cell holds a text or a 32-bit integer, and keeps the kind it was made with.
// A text written into an integer cell is converted when it reads as a whole
// number and ignored otherwise (so step texts and "Fail" written into a progress
// cell leave its percentage alone); an integer written into a text cell becomes
// its decimal text.
class GridCell {
public:
    using Value = std::variant<std::string, std::int32_t>;

    explicit GridCell(Value initial = std::string());
    virtual ~GridCell() = default;
    GridCell(const GridCell&) = delete;
    GridCell& operator=(const GridCell&) = delete;

    void SetValue(const std::string& text, bool redraw = true);
    // A text as data (the status of a file): the value becomes its English text.
    void SetMessage(const Message& message, bool redraw = true);
    void SetValue(std::int32_t number, bool redraw = true);
    void SetTextColor(Rgb color, bool redraw = true);
    // The state of the row the cell is in (GridRow::SetState sets it on all four).
    void SetRowState(RowState state, Rgb color, bool redraw = true);
    // Notes shown when the pointer rests on the cell (the terminal prints them
    // under its row): which candidates are missing and why.
    void SetNotes(const std::vector<Message>& notes, bool redraw = true);

    const Value& GetValue() const { return m_value; }
    std::string Text() const;       // the value as text (integers in decimal; a message in English)
    // The message the value was last set from; none when it was set as a text or number.
    const std::optional<Message>& ShownMessage() const { return m_message; }
    std::int32_t Number() const;    // the integer value; 0 for a text cell
    bool IsIntegerCell() const { return std::holds_alternative<std::int32_t>(m_value); }
    Rgb TextColor() const { return m_textColor; }
    RowState State() const { return m_state; }
    const std::vector<Message>& Notes() const { return m_notes; }
    std::string ToolTip() const;   // the notes in English, a line each

    // Called after a change made with redraw; front ends repaint here.
    virtual void Redraw() {}

private:
    Value m_value;
    std::optional<Message> m_message;
    Rgb m_textColor;
    RowState m_state = RowState::Waiting;
    std::vector<Message> m_notes;
};

// Parses a text the way an integer cell accepts it: optional blanks, an optional
// sign, decimal digits, optional blanks, within the 32-bit range.
bool ParseCellInteger(const std::string& text, std::int32_t& out);

// The progress cell: an integer percentage of m_nTotal and the finished flag.
class ProgressCell : public GridCell {
public:
    ProgressCell() : GridCell(std::int32_t{0}) {}
    std::int32_t m_nTotal = 100;
    bool m_bDone = false;
    // What the finished cell says, one with the row's outcome: "Done", "Fail" or "Stopped".
    std::string m_endText = "Done";
};

// The link cell: a shown text and the path a click opens.
class LinkCell : public GridCell {
public:
    std::string m_strLink;
};

// The four cells of one progress row, owned by the front end.
struct GridRow {
    GridCell* source = nullptr;    // full source path
    GridCell* status = nullptr;    // step texts and outcome
    ProgressCell* progress = nullptr;
    LinkCell* link = nullptr;

    bool IsComplete() const { return source && status && progress && link; }
    // The row's state on all four cells, in its colours: waiting pale blue,
    // working blue, repaired green (its link blue), failed red; with redraw.
    void SetState(RowState state) const;
    void SetNotes(const std::vector<Message>& notes) const;   // all four cells, with redraw
};

// The rows of a run, as the front end holds them. The row count is asked again
// before every row, since the front end may change while events are pumped.
class GridRows {
public:
    virtual ~GridRows() = default;
    virtual int RowCount() const = 0;
    virtual GridRow* Row(int index) = 0;   // nullptr when the row is missing
};

}  // namespace mendarix
