#pragma once

#include <string>
#include <vector>

#include "localization/Message.h"

namespace mendarix {

// How a file's row stands. The job says which; each front end gives a state
// its looks (the window its colours, the terminal its line).
enum class RowState { Waiting, Working, Repaired, Failed, Stopped };

// What a file's row shows, as data. The job changes it as the file's work goes
// and hands each change to the front end whole; the window's model and the
// terminal's table render it in their language.
struct FileRow {
    std::string source;             // the full source path
    RowState state = RowState::Waiting;
    Message status{"Pending.."};    // the step under way, then how the file ended
    int percent = 0;                // the file's bar: all of its work
    std::string outputFolder;       // a repaired file's folder: the row's link
    std::vector<Message> notes;     // which candidates are missing and why

    friend bool operator==(const FileRow&, const FileRow&) = default;
};

// Whether the row's file is finished with: repaired, failed or stopped.
bool IsFinished(RowState state);
// What a finished row's bar says, in English, a key of the catalog: "Done",
// "Fail" or "Stopped"; empty while it is not finished.
const char* EndKey(RowState state);

}  // namespace mendarix
