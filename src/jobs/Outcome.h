#pragma once

#include <string>

#include "engine/RebuildFailure.h"

namespace mendarix {

// How a file of the batch ended: data, for the exit status, the counts and the
// report. The front ends turn it into the texts and colours the user sees.
enum class Outcome {
    Pending,           // not reached (yet)
    Repaired,          // the structural rebuild was written whole
    AlreadyRepaired,   // --skip-existing found its complete folder
    CannotOpen,
    CannotCreate,
    LongName,
    TooLarge,
    NoData,            // no page survived
    Failed,            // a write failed, or an unexpected error
    Stopped,           // the run was stopped while the file was worked on
};

// The stable code scripts read ("repaired", "no-data", ...): never translated.
const char* OutcomeCode(Outcome outcome);

// The outcome a failed structural rebuild has.
Outcome OutcomeOf(RebuildFailure failure);

inline bool IsRepaired(Outcome outcome)
{
    return outcome == Outcome::Repaired || outcome == Outcome::AlreadyRepaired;
}

}  // namespace mendarix
