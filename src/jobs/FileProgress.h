#pragma once

namespace mendarix {

// The parts of a file's work, in the order they run.
enum class FileStage { Rebuild, Salvage, ImageOfSource, RewriteOfSource, ImageOfRebuild, RewriteOfRebuild, Assessment };

// What the row says while a stage after the rebuild runs ("Image of the
// source"), in English, a key of the catalog.
const char* StageLabel(FileStage stage);

// One bar for all of a file's work: each stage takes a share of it by what it
// usually costs (the renderer's images the most), so the bar never sits full
// while work goes on. It moves forward only, and stops short of 100 % until
// the row is marked done.
class FileProgress {
public:
    // The bar when `percent` of `stage` is done (-1: unknown, as at its start).
    int At(FileStage stage, int percent);

private:
    int m_nShown = 0;
};

}  // namespace mendarix
