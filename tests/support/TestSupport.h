#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "grid/GridCell.h"

namespace mendarix::test {

// A fresh folder under $TMPDIR, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/mendarix-test-XXXXXX";
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir()
    {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Every entry of folder (files, folders, links, hidden ones too), sorted by name.
// The completion record every finished output folder holds is left out: the
// tests that care about it read it.
inline std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (const std::string name = entry->d_name; name != "." && name != ".." && name != ".mendarix-complete")
                names.push_back(name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A cell that keeps every value it showed (on redraw) in order.
template <typename Base = GridCell>
class RecordingCell : public Base {
public:
    using Base::Base;
    void Redraw() override
    {
        ++m_nRedraws;
        if (m_shown.empty() || m_shown.back() != this->Text())
            m_shown.push_back(this->Text());
    }
    std::vector<std::string> m_shown;
    int m_nRedraws = 0;
};

// Rows of recording cells, as a front end would hold them.
class RecordingRows : public GridRows {
public:
    struct Cells {
        RecordingCell<> source;
        RecordingCell<> status;
        RecordingCell<ProgressCell> progress;
        RecordingCell<LinkCell> link;
        GridRow cells{&source, &status, &progress, &link};
    };

    Cells& Add(const std::string& sourcePath)
    {
        m_rows.push_back(std::make_unique<Cells>());
        m_rows.back()->source.SetValue(sourcePath, false);
        m_rows.back()->status.SetValue(std::string("Pending.."), false);
        return *m_rows.back();
    }
    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    GridRow* Row(int index) override { return &m_rows.at(static_cast<std::size_t>(index))->cells; }
    Cells& At(int index) { return *m_rows.at(static_cast<std::size_t>(index)); }

private:
    std::vector<std::unique_ptr<Cells>> m_rows;
};

}  // namespace mendarix::test
