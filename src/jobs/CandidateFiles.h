#pragma once

#include <functional>
#include <string>

namespace mendarix {

// What each candidate adds to the structural target's name.
inline constexpr const char* kSalvageSuffix = "_salvage.pdf";            // the rebuild with substitutes
inline constexpr const char* kImageOfSourceSuffix = "_image_Rep.pdf";
inline constexpr const char* kRewriteOfSourceSuffix = "_Rep1.pdf";
inline constexpr const char* kImageOfRebuildSuffix = "_image2_Rep.pdf";   // the longest
inline constexpr const char* kRewriteOfRebuildSuffix = "_Rep2.pdf";

// The candidate's name ends with the suffix of its kind.
bool IsCandidateOfKind(const std::string& path, const std::string& suffix);
// An image-only candidate: one picture a page.
bool IsImageCandidate(const std::string& path);

// The longest name a candidate may have: the file systems' limit, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The path of a candidate beside the structural target: target + suffix, with
// the stem (the target's file name) shortened at a character boundary when the
// longest suffix would push any candidate's name past kMaxFileNameBytes, so
// every candidate of a file gets a name and all of them share one stem.
std::string CandidatePath(const std::string& structuralTarget, const std::string& suffix);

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
// A write that fails or throws leaves nothing. True when finalPath was made.
bool PublishCandidate(const std::string& finalPath, const std::function<bool(const std::string& path)>& write);

}  // namespace mendarix
