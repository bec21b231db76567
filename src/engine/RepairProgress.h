#pragma once

#include <string>

namespace mendarix {

// What a rebuild tells of itself as it goes, for a front end to show: the step
// it has reached, as its English text (whoever shows it translates it), and how
// far the step has come. Asking it to stop goes the other way, through a StopToken.
class RepairProgress {
public:
    virtual ~RepairProgress() = default;
    virtual void Step(const std::string& englishStep) = 0;
    virtual void Percent(int percent) = 0;   // 0 to 100, of the step under way
};

}  // namespace mendarix
