/*
 * Keeps the code and the user's text of each failure in one table, indexed by the enum's value one
 * way and searched by code the other.
 */
#include "engine/RebuildFailure.h"

#include <algorithm>
#include <iterator>
#include <ostream>

namespace mendarix {
namespace {

struct FailureRow {
    RebuildFailure failure;
    std::string_view code;
    std::string_view text;
};

// In the enum's order.
constexpr FailureRow kFailures[] = {
    {RebuildFailure::None, "", ""},
    {RebuildFailure::CannotOpen, "cannot-open", "Unable to open source file"},
    {RebuildFailure::TooLarge, "too-large", "Source file is too large (2 GB or more)"},
    {RebuildFailure::CannotCreate, "cannot-create", "Unable to create target file"},
    {RebuildFailure::LongName, "long-name", "Unable to create target file : Long file name"},
    {RebuildFailure::NoData, "no-data", "No data found"},
    {RebuildFailure::DoesNotOpen, "does-not-open", "The rebuilt file does not open"},
    {RebuildFailure::WrongPassword, "wrong-password", "The password does not open it"},
};

// A row's place must equal its enum value: CannotCreate is 3, so its row is the fourth. A failure
// added to the enum needs its row at the same place.
const FailureRow& RowOf(RebuildFailure failure)
{
    return kFailures[static_cast<std::size_t>(failure)];
}

}  // namespace

std::string_view FailureText(RebuildFailure failure)
{
    return RowOf(failure).text;
}

std::string_view FailureCode(RebuildFailure failure)
{
    return RowOf(failure).code;
}

RebuildFailure FailureNamed(std::string_view code)
{
    // An empty code matches the first row, which is None's own.
    const auto* row = std::find_if(std::begin(kFailures), std::end(kFailures),
                                   [code](const FailureRow& r) { return r.code == code; });
    return row == std::end(kFailures) ? RebuildFailure::None : row->failure;
}

std::ostream& operator<<(std::ostream& out, RebuildFailure failure)
{
    // None's code is empty and would print as nothing; "none" is in no row, so FailureNamed still
    // reads it back as None.
    return out << (failure == RebuildFailure::None ? std::string_view("none") : FailureCode(failure));
}

}  // namespace mendarix
