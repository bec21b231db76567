/*
 * Holds the value, message, colour, state and notes of a cell and calls Redraw after a change when
 * asked to. The kind of m_value, text or integer, is settled at construction, and each setter
 * converts to it or leaves the value alone. GridRow passes state and notes on to those of its
 * cells that are present.
 */
#include "grid/GridCell.h"

#include <cctype>
#include <limits>
#include <utility>

namespace mendarix {

GridCell::GridCell(Value initial) : m_value(std::move(initial)) {}

void GridCell::SetMessage(const Message& message, bool redraw)
{
    if (IsIntegerCell())
        return;
    m_value = EnglishText(message);
    m_message = message;
    if (redraw)
        Redraw();
}

void GridCell::SetValue(const std::string& text, bool redraw)
{
    // A value set directly no longer comes from a message, so ShownMessage must not go on naming
    // one.
    m_message.reset();
    if (IsIntegerCell()) {
        std::int32_t number = 0;
        // Text that is no whole number leaves the value as it was and causes no redraw.
        if (!ParseCellInteger(text, number))
            return;
        m_value = number;
    } else {
        m_value = text;
    }
    if (redraw)
        Redraw();
}

void GridCell::SetValue(std::int32_t number, bool redraw)
{
    m_message.reset();
    if (IsIntegerCell())
        m_value = number;
    else
        m_value = std::to_string(number);
    if (redraw)
        Redraw();
}

void GridCell::SetRowState(RowState state, Rgb color, bool redraw)
{
    // Stored before the colour is set, so that the one Redraw sees both.
    m_state = state;
    SetTextColor(color, redraw);
}

void GridCell::SetTextColor(Rgb color, bool redraw)
{
    m_textColor = color;
    if (redraw)
        Redraw();
}

void GridCell::SetNotes(const std::vector<Message>& notes, bool redraw)
{
    // Unchanged notes cause no repaint.
    if (notes == m_notes)
        return;
    m_notes = notes;
    if (redraw)
        Redraw();
}

std::string GridCell::ToolTip() const
{
    std::string text;
    for (const Message& note : m_notes)
        text += (text.empty() ? "" : "\n") + EnglishText(note);
    return text;
}

std::string GridCell::Text() const
{
    if (IsIntegerCell())
        return std::to_string(std::get<std::int32_t>(m_value));
    return std::get<std::string>(m_value);
}

std::int32_t GridCell::Number() const
{
    return IsIntegerCell() ? std::get<std::int32_t>(m_value) : 0;
}

bool ParseCellInteger(const std::string& text, std::int32_t& out)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    // The cast matters: isspace is undefined for negative char values, as bytes above 127 may be.
    auto blank = [&](std::size_t k) { return k < n && std::isspace(static_cast<unsigned char>(text[k])); };
    while (blank(i))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t firstDigit = i;
    long long value = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++] - '0');
        // Checked after each digit, so value cannot overflow however long the text is. The bound
        // is 2147483648, one above the maximum, to let the digits of -2147483648 through.
        if (value > static_cast<long long>(std::numeric_limits<std::int32_t>::max()) + 1)
            return false;
    }
    if (i == firstDigit)
        return false;
    while (blank(i))
        ++i;
    if (i != n)
        return false;
    value = negative ? -value : value;
    // Refuses 2147483648 without a minus sign, which the loop let pass.
    if (value > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

void GridRow::SetNotes(const std::vector<Message>& notes) const
{
    for (GridCell* cell : {source, status, static_cast<GridCell*>(progress), static_cast<GridCell*>(link)})
        if (cell)
            cell->SetNotes(notes);
}

void GridRow::SetState(RowState state) const
{
    const Rgb color = state == RowState::Working    ? kColorWorking
                      : state == RowState::Repaired ? kColorRepaired
                      : state == RowState::Failed   ? kColorFailed
                                                    : kColorWaiting;
    for (GridCell* cell : {source, status, static_cast<GridCell*>(progress)})
        if (cell)
            cell->SetRowState(state, color);
    // The link differs from the other cells only in a repaired row, where it is blue instead of
    // green.
    if (link)
        link->SetRowState(state, state == RowState::Repaired ? kColorWorking : color);
}

}  // namespace mendarix
