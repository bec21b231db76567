#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "launch/ChildProcess.h"

// How the pictures of a file's candidates are drawn: the thumbnails tool, the
// tools' limits it runs under, and the password of a locked file (handed to
// the tool on its standard input; empty: none).
struct ThumbnailTool {
    QString program;
    mendarix::ToolLimits limits;
    std::string password;
};

// A picture's place until it is drawn.
inline const QString kPictureToCome = QStringLiteral("…");

// Pictures of PDF pages for the window, drawn by the thumbnails tool: one
// process a file, one file after another, started by the launcher every tool
// goes through (its own process group, the tools' memory and per-page limits,
// a time limit a file) and waited for on a thread of its own: a file that
// takes long or hangs holds back only the pictures of those after it, never
// the window. What the thread learns comes back as queued signals, which a
// drawing ended since (a newer generation) never sends.
class PictureDrawer : public QObject {
    Q_OBJECT
public:
    explicit PictureDrawer(ThumbnailTool tool, QObject* parent = nullptr);
    ~PictureDrawer() override;   // ends a drawing still going on

    // Draws `pages` (0-based) of each of `files` to fit width x height, after
    // ending the drawing under way.
    void Draw(std::vector<std::string> files, std::vector<int> pages, int width, int height);
    void End();
    bool Drawing() const { return m_drawing; }

    // A file whose pictures take longer is passed over for the rest of them.
    static constexpr int kSecondsPerFile = 60;

signals:
    // The picture of page of files[file] is at path.
    void pictureDrawn(int file, int page, const QString& path);
    // The tool is done with files[file]; started false when it could not be started.
    void fileDone(int file, bool started);

private:
    void DrawFile(std::size_t file);
    void FileEnded(std::size_t file, int generation, bool started);

    ThumbnailTool m_tool;
    QTemporaryDir m_drawn;   // the pictures, gone with the drawer
    std::vector<std::string> m_files;
    std::vector<int> m_pages;
    int m_width = 0, m_height = 0;
    std::thread m_waiter;
    mendarix::StopToken m_endNow;
    bool m_drawing = false;
    int m_generation = 0;
};
