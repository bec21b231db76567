/*
 * Turns an outcome into its fixed code string, and the rebuild's error text into an outcome. Both
 * are plain lookups without state, and each falls back to failure for a value it does not know.
 */
#include "jobs/Outcome.h"

namespace mendarix {

const char* OutcomeCode(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Pending:
        return "pending";
    case Outcome::Repaired:
        return "repaired";
    case Outcome::AlreadyRepaired:
        return "already-repaired";
    case Outcome::CannotOpen:
        return "cannot-open";
    case Outcome::CannotCreate:
        return "cannot-create";
    case Outcome::LongName:
        return "long-name";
    case Outcome::TooLarge:
        return "too-large";
    case Outcome::NoData:
        return "no-data";
    case Outcome::Failed:
        return "failed";
    case Outcome::Stopped:
        return "stopped";
    }
    // Reached only by a value that is none of the enumerators.
    return "failed";
}

Outcome OutcomeOfError(const std::string& error)
{
    // The whole text must match, so a changed wording at its source turns that error into Failed
    // here.
    if (error == "Unable to open source file")
        return Outcome::CannotOpen;
    if (error == "Source file is too large (2 GB or more)")
        return Outcome::TooLarge;
    if (error == "Unable to create target file : Long file name")
        return Outcome::LongName;
    if (error == "Unable to create target file")
        return Outcome::CannotCreate;
    if (error == "No data found")
        return Outcome::NoData;
    return Outcome::Failed;
}

}  // namespace mendarix
