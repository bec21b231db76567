#pragma once

#include <cstdint>
#include <optional>
#include <unistd.h>
#include <string>
#include <vector>

namespace mendarix {

// A file's output folder, held by the run working in it (flock on the folder),
// so that a second run (a shard, a resume) never works in it at the same time.
class OutputFolderLock {
public:
    OutputFolderLock() = default;
    ~OutputFolderLock();
    OutputFolderLock(const OutputFolderLock&) = delete;
    OutputFolderLock& operator=(const OutputFolderLock&) = delete;

    // Locks folder without waiting: false when it is no real folder of this
    // user's, or another process holds it (then *held says so).
    bool TryLock(const std::string& folder, bool* held = nullptr);
    void Unlock();
    // The locked folder, open: names in it are reached through this, not its path.
    int Descriptor() const { return m_fd; }

private:
    int m_fd = -1;
};

// Gives the locked folder (made 0700, so that no other user could open it
// before it was locked) the mode a folder made under the process's umask has.
void OpenToOthersAsCreated(int folder);

// What the job writes last in a finished file's folder: the file is complete
// exactly when this record is there. It names what was made and which one is
// recommended, so a resumed batch (--skip-existing) trusts it and nothing else.
// Which source a folder was made from: a file of the same name elsewhere, or
// one changed since, is another file.
struct SourceIdentity {
    std::string path;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;   // modification time, in nanoseconds
    std::uint64_t device = 0;      // 0 in a record written before these were kept: not compared
    std::uint64_t inode = 0;

    // The same file, unchanged: a file put in its place (another inode)
    // with the same size and time is another one.
    bool operator==(const SourceIdentity& other) const
    {
        const bool placeKnown = device != 0 && other.device != 0;
        return path == other.path && size == other.size && modifiedNs == other.modifiedNs &&
               (!placeKnown || (device == other.device && inode == other.inode));
    }
};

SourceIdentity IdentityOf(const std::string& sourcePath);

struct CompletionRecord {
    bool repaired = false;
    std::vector<std::string> candidates;   // file names, as they lie in the folder
    std::string recommended;               // a file name; empty when none was assessed
    SourceIdentity source;                 // empty in records of runs that did not name it
};

inline constexpr const char* kCompletionRecordName = ".mendarix-complete";

// Writes the record into folder (under a temporary name, then renamed; an older
// record of ours is replaced). False when it could not be written.
bool WriteCompletionRecord(const std::string& folder, const CompletionRecord& record);
// The same through the folder's open descriptor (a locked folder's): a folder
// renamed and replaced by a link meanwhile is never written through.
bool WriteCompletionRecordAt(int folder, const CompletionRecord& record);

// The record in folder, when there is one of ours.
std::optional<CompletionRecord> ReadCompletionRecord(const std::string& folder);
std::optional<CompletionRecord> ReadCompletionRecordAt(int folder);

// Removes the files named that lie directly in the open folder, when they are
// regular files of owner's; links and anything else stay.
void RemoveOwnFilesAt(int folder, const std::vector<std::string>& names, uid_t owner = ::geteuid());

// Removes the ".partial-" files a run that was killed left in folder: regular
// files of this user's with exactly the temporary names candidates are written
// under (the caller holds the folder's lock, so no live run is writing them).
void RemoveLeftPartials(const std::string& folder);

}  // namespace mendarix
