#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "jobs/RepairJob.h"

#include "ui/PictureDrawer.h"
class Prompts;
class QLabel;
class QUrl;

// A finished file's candidates side by side, the recommended one first and
// marked with why. Each column shows its name, its figures, Open, Show in
// folder and Keep only this one at the top, always in sight, then pictures of
// the same pages (the first and the most telling of those the assessment
// looked at); a click on a picture shows that page of every candidate large
// enough to read (PageComparison). The pictures are drawn in the background,
// one candidate after another, by a tool process (a damaged candidate never
// runs in the window's process); the view answers at once.
class CandidatesView : public QDialog {
    Q_OBJECT
public:
    // tool: what draws the pictures (mendarix-thumbnails, under the tools'
    // memory and per-page limits, with the file's password when it is locked).
    CandidatesView(mendarix::FileReport report, ThumbnailTool tool, Prompts& prompts, QWidget* parent = nullptr);
    ~CandidatesView() override;   // ends a drawing still going on

    // How files are opened and shown (the desktop's programs; the grid's).
    std::function<bool(const QUrl&)> m_open;
    std::function<bool(const QString&)> m_showItem;
    // Called when Keep only this one left one candidate, with the file's report as it now is.
    std::function<void(const mendarix::FileReport&)> m_kept;

    bool Drawing() const;
    static constexpr int kPictureWidth = 140;
    static constexpr int kPictureHeight = 180;
    static constexpr int kColumnWidth = kPictureWidth + 60;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;   // a click on a picture

private:
    QWidget* MakeColumn(std::size_t candidate);
    void DrawPictures();
    void ComparePage(std::size_t shown);
    void KeepOnly(std::size_t candidate);

    mendarix::FileReport m_report;
    ThumbnailTool m_tool;
    Prompts& m_prompts;
    std::vector<int> m_pages;                       // 0-based, shown in every column
    std::vector<QWidget*> m_columns;                // per candidate
    std::vector<std::vector<QLabel*>> m_pictures;   // per candidate, per page shown
    PictureDrawer* m_drawer = nullptr;
    int m_captionHeight = 0;                       // of every page's caption
};
