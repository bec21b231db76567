#pragma once

#include <string>

namespace mendarix {

// A file written under a temporary name beside its final one and renamed when
// complete, so no reader ever finds it cut short under its final name (a full
// disk, a stop, a crash), and a failure leaves nothing but, at worst, a hidden
// ".partial-" file. The temporary file is created exclusively (O_EXCL), and the
// final name never replaces anything already there.
class StagedFile {
public:
    explicit StagedFile(std::string finalPath);
    ~StagedFile();   // removes the temporary file unless committed
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // False when the temporary file could not be created.
    bool Created() const { return !m_temporary.empty(); }
    const std::string& TemporaryPath() const { return m_temporary; }
    const std::string& FinalPath() const { return m_final; }

    // Gives the written file its final name. False (the file removed) when the
    // name is taken or cannot be made.
    bool Commit();

private:
    std::string m_final;
    std::string m_temporary;
    bool m_committed = false;
};

}  // namespace mendarix
