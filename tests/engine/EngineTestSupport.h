#pragma once

#include <memory>
#include <string>

#include "engine/CorvanePdfParser.h"
#include "TestSupport.h"

namespace mendarix::test {

// Counts yield calls; asks to stop from call number stopAt on (1-based; 0 = never).
struct YieldScript {
    long long calls = 0;
    long long stopAt = 0;
    static bool Fn(void* context)
    {
        auto* script = static_cast<YieldScript*>(context);
        ++script->calls;
        return script->stopAt != 0 && script->calls >= script->stopAt;
    }
};

// What a rebuild told: its steps and the percentages within them, in order.
struct RecordingProgress : RepairProgress {
    std::vector<std::string> steps;
    std::vector<int> percents;
    void Step(const std::string& englishStep) override { steps.push_back(englishStep); }
    void Percent(int percent) override { percents.push_back(percent); }
};

// One RepairFile run over a source given as bytes, recording its progress.
struct EngineRun {
    TempDir dir;
    std::string source = dir / "source.pdf";
    std::string target = dir / "target.pdf";
    RecordingProgress progress;
    YieldScript yield;
    Diagnostics diagnostics;
    std::unique_ptr<CCorvanePdfParser> parser = std::make_unique<CCorvanePdfParser>();
    RebuildFailure failure = RebuildFailure::None;
    bool result = false;

    explicit EngineRun(const std::string& bytes, long long stopAt = 0)
    {
        WriteFile(source, bytes);
        Run(stopAt);
    }
    EngineRun() = default;

    void Run(long long stopAt = 0)
    {
        yield.stopAt = stopAt;
        parser->m_pfnYield = &YieldScript::Fn;
        parser->m_pYieldContext = &yield;
        parser->m_pDiagnostics = &diagnostics;
        result = parser->RepairFile(source, target, &progress, failure);
    }

    // Ends the engine's life, closing whatever file it still holds.
    void DestroyParser() { parser.reset(); }
};

}  // namespace mendarix::test
