#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "jobs/CheckFile.h"
#include "jobs/RepairJob.h"

namespace mendarix {

// One line of the machine-readable report (JSON Lines): the source, its size,
// outcome and output folder, every candidate with its assessment, best first,
// and the recommended one (null when there is none).
std::string ReportLine(const FileReport& report);

// One line of check's report: the source, its size, the verdict ("sound",
// "damaged", "failed"), the pages a rebuild would keep, the encryption, why
// there would be no rebuild (null when there would be one) and the diagnostics.
std::string CheckReportLine(const CheckResult& check);

// Where the report goes: standard output for "-", else a file made at the start
// of the run (so an unusable path fails before any work) under a temporary name
// beside the final one, and renamed over it at the end. The final name is never
// followed: a symbolic link there is refused, and the rename replaces a name,
// never what a link names.
class ReportFile {
public:
    ReportFile() = default;
    ~ReportFile();   // removes the temporary file unless committed
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // False, with the reason in error, when path cannot take the report.
    bool Open(const std::string& path, std::string& error);
    // Writes the lines and gives the file its final name.
    bool Commit(const std::vector<std::string>& lines);

private:
    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
};

}  // namespace mendarix
