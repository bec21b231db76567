#pragma once

#include <QDialog>
#include <vector>

#include "jobs/RepairJob.h"

#include "ui/PictureDrawer.h"
class QLabel;
class QPushButton;

// One page of every candidate of a file side by side, large enough to read:
// Previous and Next (Left, Right, Page Up, Page Down) go through the pages
// that tell the candidates apart, Zoom in and Zoom out (Ctrl++, Ctrl+-) change
// the size. A candidate without that page says so. The pictures are drawn by
// the thumbnails tool, as the candidates view draws its own.
class PageComparison : public QDialog {
    Q_OBJECT
public:
    // pages: 0-based, in page order; shown starts at pages[index].
    PageComparison(const mendarix::FileReport& report, std::vector<int> pages, std::size_t index,
                   const ThumbnailTool& tool, QWidget* parent = nullptr);

    int Page() const { return m_pages[m_index]; }
    int PictureWidth() const { return kWidths[m_zoom]; }
    bool Drawing() const;

    // The sizes a picture is drawn at (its height a page's, A4 or Letter, fits).
    static constexpr int kWidths[] = {300, 420, 560, 760, 1000};

    void ShowPage(std::size_t index);
    void Zoom(int step);

private:
    void Draw();

    std::vector<mendarix::CandidateAssessment> m_candidates;
    std::vector<int> m_pages;
    std::size_t m_index = 0;
    int m_zoom = 1;
    PictureDrawer* m_drawer = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    std::vector<QLabel*> m_names;
    std::vector<QLabel*> m_pictures;
    std::vector<int> m_drawnFile;   // the candidate each file of the drawing is
};
