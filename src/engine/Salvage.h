#pragma once

#include <cstddef>
#include <string>

#include "engine/Diagnostics.h"

#include "engine/RepairProgress.h"
#include "base/StopToken.h"

namespace mendarix {

class RebuiltFile;

// The salvage candidate: a structural rebuild whose pages name objects it does
// not hold (a file cut before its fonts, a destroyed root that carried them)
// draws those pages blank in most readers. The salvage is the rebuilt file,
// byte for byte, with an incremental update that puts a substitute under every
// missing number a page's resources name: a standard font for a font, a light
// gray box for an image or form, an empty graphics state, a device colour space.
// A page's content stream whose data stops decoding part-way (a bad block or
// checksum in FlateDecode) is written again in the update, plain, as far as it
// decodes and ends after its last complete operator. Content streams no page
// names (their page objects lost) become pages where those objects stood: after
// the surviving page of the largest number below the first stream, in its node.
struct SalvageOutcome {
    bool written = false;        // salvagePath was made
    bool overBudget = false;     // given up: it grew past 4 times the rebuild and 64 MiB
    std::size_t substitutes = 0; // objects of its update
    std::size_t madePages = 0;   // pages made of content streams no page named
};

// Writes salvagePath when rebuiltPath needs it (nothing is written otherwise).
// sourcePath, when given, is the damaged source the rebuild came from: a page's
// content stream the end of that file cut off is taken from it, as far as it
// decodes. An encrypted rebuild gets an update encrypted with the key the empty
// password or password gives; one neither opens is left alone. File errors
// surface as FileException.
// What it mended is told to diagnostics, when given, once the salvage is written.
// Its streams are inflated on up to `threads` threads; the salvage is the same
// on any number of them.
SalvageOutcome WriteSalvage(const std::string& rebuiltPath, const std::string& salvagePath,
                            const std::string& sourcePath = std::string(), const StopToken* stop = nullptr,
                            Diagnostics* diagnostics = nullptr, const std::string& password = std::string(),
                            int threads = 1);
// The same, from the rebuilt file the rebuild read back (CCorvanePdfParser::Rebuilt).
SalvageOutcome WriteSalvage(const RebuiltFile& rebuilt, const std::string& salvagePath,
                            const std::string& sourcePath = std::string(), const StopToken* stop = nullptr,
                            Diagnostics* diagnostics = nullptr, int threads = 1);

}  // namespace mendarix
