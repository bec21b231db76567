#pragma once

#include <optional>
#include <string_view>

namespace mendarix {

// The rebuild's steps, in the order it takes them: opening the two files,
// then the scan, the key, the page tree and the cross-reference table. What a
// front end shows of each is its own (StepText, on the display side).
enum class RebuildStep { Opening, Opened, Scan, Key, Tree, Table };

// Its stable name where the step crosses the process boundary ("scan"), and
// back; nothing for a name no step has.
std::string_view StepCode(RebuildStep step);
std::optional<RebuildStep> StepNamed(std::string_view code);

// What a rebuild tells of itself as it goes, for a front end to show: the step
// it has reached, and how far the step has come. Asking it to stop goes the
// other way, through a StopToken.
class RepairProgress {
public:
    virtual ~RepairProgress() = default;
    virtual void Step(RebuildStep step) = 0;
    virtual void Percent(int percent) = 0;   // 0 to 100, of the step under way
};

}  // namespace mendarix
