/*
 * Tells finished row states from unfinished ones; both functions must draw that line alike, and an
 * unfinished state's key is empty, never null.
 */
#include "jobs/FileRow.h"

namespace mendarix {

bool IsFinished(RowState state)
{
    return state == RowState::Repaired || state == RowState::Failed || state == RowState::Stopped;
}

const char* EndKey(RowState state)
{
    switch (state) {
    case RowState::Repaired:
        return Key("Done");
    case RowState::Failed:
        return Key("Fail");
    case RowState::Stopped:
        return Key("Stopped");
    case RowState::Waiting:
    case RowState::Working:
        break;
    }
    return "";
}

}  // namespace mendarix
