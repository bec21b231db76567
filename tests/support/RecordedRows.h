#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "jobs/FileRow.h"
#include "jobs/RepairJob.h"

namespace mendarix::test {

// A file's row as a run left it, and what it went through.
struct RecordedRow {
    FileRow shown;                       // as last changed
    std::vector<std::string> statuses;   // each status shown, in English, in order
    std::vector<int> bars;               // each percentage shown, in order
    int changes = 0;
    FileReport report;                   // what the run found, once it reported the file

    std::string Status() const { return EnglishText(shown.status); }
    // The notes in English, a line each.
    std::string Notes() const
    {
        std::string text;
        for (const Message& note : shown.notes)
            text += (text.empty() ? "" : "\n") + EnglishText(note);
        return text;
    }
};

// The files of a run and every change the job told of their rows, as a front
// end would receive them.
class RecordedRows {
public:
    void Add(const std::string& sourcePath)
    {
        m_files.push_back(sourcePath);
        m_rows.emplace_back();
        m_rows.back().shown.source = sourcePath;
    }
    // No files: the next run's list starts empty.
    void Clear()
    {
        m_files.clear();
        m_rows.clear();
    }
    const std::vector<std::string>& Files() const { return m_files; }
    RecordedRow& At(int index) { return m_rows.at(static_cast<std::size_t>(index)); }
    // Hooks that record the rows and the reports (the tool routes as given).
    RepairJob::Hooks Hooks(RepairJob::Hooks hooks = {})
    {
        hooks.rowChanged = Recorder();
        hooks.fileReported = [this, reported = hooks.fileReported](int index, const FileReport& report) {
            {
                std::lock_guard lock(m_mutex);
                At(index).report = report;
            }
            if (reported)
                reported(index, report);
        };
        return hooks;
    }
    Outcome OutcomeOf(int index) { return At(index).report.outcome; }
    // The hook that records the rows: safe for several workers.
    RowChanged Recorder()
    {
        return [this](int index, const FileRow& shown) {
            std::lock_guard lock(m_mutex);
            RecordedRow& row = m_rows.at(static_cast<std::size_t>(index));
            if (row.statuses.empty() || EnglishText(shown.status) != row.statuses.back())
                row.statuses.push_back(EnglishText(shown.status));
            if (row.bars.empty() || shown.percent != row.bars.back())
                row.bars.push_back(shown.percent);
            row.shown = shown;
            ++row.changes;
        };
    }

private:
    std::vector<std::string> m_files;
    std::vector<RecordedRow> m_rows;
    std::mutex m_mutex;
};

}  // namespace mendarix::test
