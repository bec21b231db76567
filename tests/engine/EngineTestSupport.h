#pragma once

#include <memory>
#include <string>

#include "engine/CorvanePdfParser.h"
#include "TestSupport.h"

namespace mendarix::test {

// What a rebuild told: its steps and the percentages within them, in order.
// With stop given, it requests the stop at the event numbered stopAt (steps
// and percentages counted together from 1), as a user pressing Stop then would.
struct RecordingProgress : RepairProgress {
    std::vector<RebuildStep> steps;
    std::vector<int> percents;
    long long events = 0;
    long long stopAt = 0;
    StopToken* stop = nullptr;
    void Step(RebuildStep step) override
    {
        steps.push_back(step);
        Count();
    }
    void Percent(int percent) override
    {
        percents.push_back(percent);
        Count();
    }

private:
    void Count()
    {
        if (++events == stopAt && stop)
            stop->Request();
    }
};

// One RepairFile run over a source given as bytes, recording its progress.
struct EngineRun {
    TempDir dir;
    std::string source = dir / "source.pdf";
    std::string target = dir / "target.pdf";
    RecordingProgress progress;
    StopToken stop;
    Diagnostics diagnostics;
    std::unique_ptr<CCorvanePdfParser> parser = std::make_unique<CCorvanePdfParser>();
    RebuildFailure failure = RebuildFailure::None;
    bool result = false;

    // stopAt: the progress event at which a stop is requested (0: none; -1:
    // before the run starts).
    explicit EngineRun(const std::string& bytes, long long stopAt = 0)
    {
        WriteFile(source, bytes);
        Run(stopAt);
    }
    EngineRun() = default;

    void Run(long long stopAt = 0)
    {
        progress.stopAt = stopAt;
        progress.stop = &stop;
        if (stopAt < 0)
            stop.Request();
        parser->m_stop = &stop;
        parser->m_diagnostics = &diagnostics;
        result = parser->RepairFile(source, target, &progress, failure);
    }

    // Ends the engine's life, closing whatever file it still holds.
    void DestroyParser() { parser.reset(); }
};

}  // namespace mendarix::test
