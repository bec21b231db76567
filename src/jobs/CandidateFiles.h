#pragma once

#include <functional>
#include <string>

#include "jobs/CandidateKind.h"

namespace mendarix {

// The longest name a candidate may have: the file systems' limit, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The path of a candidate of the kind beside the structural target: target +
// the kind's suffix, with the stem (the target's file name) shortened at a
// character boundary when the longest suffix would push any candidate's name
// past kMaxFileNameBytes, so every candidate of a file gets a name and all of
// them share one stem.
std::string CandidatePath(const std::string& structuralTarget, CandidateKind kind);

// Copies the regular file from into to, which must not exist yet (O_EXCL), or,
// with toExists, into the existing file to. False, with nothing left at to when
// it was made here, when from is no regular file or any read or write fails.
bool CopyRegularFile(const std::string& from, const std::string& to, bool toExists = false);

// Makes the file from a tool's input at to (which must not exist yet) without a
// second full copy of it: a hard link, or, where none can be made (another file
// system, a file of another user's), a symbolic link to its full path; a copy
// only when neither can be made. Tools only read their input, and a huge or
// sparse source costs the work folder nothing. False when from is no regular file.
bool PlaceToolInput(const std::string& from, const std::string& to);

// Writes a candidate under a temporary name beside finalPath (write gets that
// path and reports success) and gives it its final name when write succeeded.
// A write that fails or throws leaves nothing. True when finalPath was made;
// else, when the write threw, why receives what it said (when given).
bool PublishCandidate(const std::string& finalPath, const std::function<bool(const std::string& path)>& write,
                      std::string* why = nullptr);

}  // namespace mendarix
