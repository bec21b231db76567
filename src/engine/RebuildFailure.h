#pragma once

#include <iosfwd>
#include <optional>
#include <string_view>

namespace mendarix {

// Why the structural rebuild made no file. A stop is no failure: it leaves None.
enum class RebuildFailure {
    None,
    CannotOpen,     // the source is no regular file this process can read
    TooLarge,       // 2 GB or more
    CannotCreate,   // the target cannot be made (or is the source itself)
    LongName,       // ... and its name is 256 characters or longer
    NoData,         // no page survived, or the rebuilt tree reaches none
    DoesNotOpen,    // the rebuilt file does not read back
    WrongPassword,  // encrypted, and the password given does not open it
};

// What the user reads of it, in English (a catalog key): "Unable to open
// source file", ...; "" for None.
std::string_view FailureText(RebuildFailure failure);
// Its stable code in the engine's lines: "cannot-open", ...; "" for None.
std::string_view FailureCode(RebuildFailure failure);
// The failure of a code; None for "" and for a code no failure has.
RebuildFailure FailureNamed(std::string_view code);
// Its code, as tests print it.
std::ostream& operator<<(std::ostream& out, RebuildFailure failure);

}  // namespace mendarix
