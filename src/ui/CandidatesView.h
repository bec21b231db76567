#pragma once

#include <QDialog>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "jobs/RepairJob.h"

class Prompts;
class QLabel;
class QUrl;

// A finished file's candidates side by side, the recommended one first and
// marked with why. Each column shows pictures of the same pages (the first and
// the most telling of those the assessment looked at), its figures, and Open,
// Show in folder and Keep only this one. The pictures are drawn in the
// background, one candidate after another, by a tool process (a damaged
// candidate never runs in the window's process); the view answers at once.
class CandidatesView : public QDialog {
    Q_OBJECT
public:
    // thumbnailTool: the program that draws the pictures (mendarix-thumbnails),
    // run under the tools' memory and per-page limits.
    CandidatesView(mendarix::FileReport report, const QString& thumbnailTool, const mendarix::ToolLimits& limits,
                   Prompts& prompts, QWidget* parent = nullptr);
    ~CandidatesView() override;   // ends a drawing still going on

    // How files are opened and shown (the desktop's programs; the grid's).
    std::function<bool(const QUrl&)> m_open;
    std::function<bool(const QString&)> m_showItem;
    // Called when Keep only this one left one candidate, with the file's report as it now is.
    std::function<void(const mendarix::FileReport&)> m_kept;

    bool Drawing() const { return m_drawing; }
    static constexpr int kPictureWidth = 140;
    static constexpr int kPictureHeight = 180;
    static constexpr int kColumnWidth = kPictureWidth + 60;
    // A candidate whose pictures take longer is shown without the rest of them.
    static constexpr int kSecondsPerCandidate = 60;

private:
    QWidget* MakeColumn(std::size_t candidate);
    void DrawNextCandidate();
    bool Drawn(std::size_t candidate) const;   // each of its pictures there, or known missing
    void TakeDrawnPicture(std::size_t candidate, int generation, const std::string& line);
    void CandidateDrawn(std::size_t candidate, int generation, bool started);
    void EndDrawing();
    void KeepOnly(std::size_t candidate);

    mendarix::FileReport m_report;
    QString m_strTool;
    mendarix::ToolLimits m_limits;
    Prompts& m_prompts;
    std::vector<int> m_pages;                       // 0-based, shown in every column
    std::vector<QWidget*> m_columns;                // per candidate
    std::vector<std::vector<QLabel*>> m_pictures;   // per candidate, per page shown
    QTemporaryDir m_drawn;                          // the pictures, gone with the view
    std::thread m_drawer;                           // waits for the tool drawing a candidate
    std::atomic<bool> m_endDrawing = false;        // tells it to end the tool now
    bool m_drawing = false;
    int m_generation = 0;                          // of the drawing under way
    std::size_t m_nDrawing = 0;                     // the candidate being drawn
    int m_nCaptionHeight = 0;                       // of every page's caption
};
