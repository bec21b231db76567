/*
 * Turns a file's ending into the fixed text scripts read, and a rebuild's failure into an ending,
 * by two stateless switches.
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
    // Reached only by a value that is no enumerator, since each of those returns above.
    return "failed";
}

Outcome OutcomeOf(RebuildFailure failure)
{
    switch (failure) {
    case RebuildFailure::CannotOpen:
        return Outcome::CannotOpen;
    case RebuildFailure::TooLarge:
        return Outcome::TooLarge;
    case RebuildFailure::LongName:
        return Outcome::LongName;
    case RebuildFailure::CannotCreate:
        return Outcome::CannotCreate;
    case RebuildFailure::NoData:
        return Outcome::NoData;
    // None of these has an outcome of its own, so a wrong password is reported as "failed". None
    // ends here too: a caller with no failure to name gets Failed, not Repaired.
    case RebuildFailure::DoesNotOpen:
    case RebuildFailure::WrongPassword:
    case RebuildFailure::None:
        break;
    }
    return Outcome::Failed;
}

}  // namespace mendarix
