#include "jobs/CandidateKind.h"

namespace mendarix {
namespace {

struct KindRow {
    const char* suffix;
    const char* code;
    bool image;
};

// Per kind, in the enum's order.
constexpr std::array<KindRow, 6> kKinds = {{
    {"", "rebuild", false},
    {"_Rep2.pdf", "rewrite-of-rebuild", false},
    {"_salvage.pdf", "salvage", false},
    {"_Rep1.pdf", "rewrite-of-source", false},
    {"_image2_Rep.pdf", "image-of-rebuild", true},
    {"_image_Rep.pdf", "image-of-source", true},
}};

const KindRow& RowOf(CandidateKind kind)
{
    return kKinds[static_cast<std::size_t>(kind)];
}

}  // namespace

const char* SuffixOf(CandidateKind kind)
{
    return RowOf(kind).suffix;
}

const char* CodeOf(CandidateKind kind)
{
    return RowOf(kind).code;
}

const char* CodeOf(CandidateInput input)
{
    switch (input) {
    case CandidateInput::Rebuild:
        return "rebuild";
    case CandidateInput::Salvage:
        return "salvage";
    case CandidateInput::Source:
        break;
    }
    return "source";
}

bool IsImage(CandidateKind kind)
{
    return RowOf(kind).image;
}

CandidateInput InputOf(CandidateKind kind, bool hasSalvage)
{
    switch (kind) {
    case CandidateKind::Salvage:
        return CandidateInput::Rebuild;
    case CandidateKind::RewriteOfRebuild:
    case CandidateKind::ImageOfRebuild:
        return hasSalvage ? CandidateInput::Salvage : CandidateInput::Rebuild;
    case CandidateKind::Rebuild:
    case CandidateKind::RewriteOfSource:
    case CandidateKind::ImageOfSource:
        break;
    }
    return CandidateInput::Source;
}

}  // namespace mendarix
