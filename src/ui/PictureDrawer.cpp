/*
 * Runs the thumbnails tool over a list of files, one child process at a time. Draw ends the
 * earlier drawing, stores the new request and starts file 0; DrawFile runs the child on m_waiter,
 * and FileEnded moves on to the next file. The waiter thread posts its news to the object's own
 * thread, where m_generation is compared and the signals are sent.
 */
#include "ui/PictureDrawer.h"

#include <QDir>

#include "jobs/PageRenders.h"
#include "launch/RenderLines.h"

PictureDrawer::PictureDrawer(ThumbnailTool tool, QObject* parent) : QObject(parent), m_tool(std::move(tool))
{
}

PictureDrawer::~PictureDrawer()
{
    // A std::thread destroyed while still joinable terminates the program, so the waiter is joined
    // first.
    End();
}

void PictureDrawer::End()
{
    // Raised before the join, so that calls already queued find another generation and do nothing.
    // The join then blocks until RunChild has returned.
    ++m_generation;   // what the drawing still tells is not listened to
    m_endNow.Request();
    if (m_waiter.joinable())
        m_waiter.join();
    m_drawing = false;
}

void PictureDrawer::Draw(std::vector<std::string> files, std::vector<int> pages, int width, int height)
{
    End();
    m_files = std::move(files);
    m_pages = std::move(pages);
    m_width = width;
    m_height = height;
    DrawFile(0);
}

void PictureDrawer::DrawFile(std::size_t file)
{
    if (m_waiter.joinable())
        m_waiter.join();   // it has told its end: nothing is left for it to do
    // Past the last file this turns false, which is how a drawing finishes.
    m_drawing = file < m_files.size() && m_drawn.isValid();
    if (!m_drawing)
        return;
    const int generation = m_generation;
    // A folder a drawing, so that a picture of another size is never taken for this one.
    const std::string folder =
        m_drawn.filePath(QStringLiteral("%1-%2").arg(generation).arg(file)).toStdString();
    QDir().mkpath(QString::fromStdString(folder));
    std::vector<std::string> arguments{m_files[file], folder, std::to_string(m_width), std::to_string(m_height)};
    for (int page : m_pages)
        arguments.push_back(std::to_string(page));
    mendarix::ToolWait wait;
    wait.limits = m_tool.limits;
    wait.password = m_tool.password;
    wait.limits.wallSeconds = kSecondsPerFile;
    wait.stop = &m_endNow;
    // The tool prints a page's number once its picture is written.
    wait.onLine = [this, file, generation, folder](const std::string& line) {
        const std::optional<mendarix::RenderLine> drawn = mendarix::ReadRenderLine(line);
        if (!drawn || drawn->kind != mendarix::RenderLine::Kind::Page)
            return;
        // The tool counts pages from 1 and the rest of the class from 0: its page 5 is 4 here.
        const int page = static_cast<int>(drawn->page - 1);
        const QString path = QString::fromStdString(mendarix::PicturePath(folder, page));
        QMetaObject::invokeMethod(
            this,
            [this, file, generation, page, path] {
                if (generation == m_generation)
                    emit pictureDrawn(static_cast<int>(file), page, path);
            },
            Qt::QueuedConnection);
    };
    // End leaves the stop requested on this same token. It is cleared after the old thread is
    // joined and before the new one starts.
    m_endNow.Reset();
    m_waiter = std::thread([this, file, generation, arguments, wait] {
        const mendarix::ChildEnd end = mendarix::RunChild(m_tool.program.toStdString(), arguments, wait);
        const bool started = end.end != mendarix::ToolEnd::NotStarted;
        QMetaObject::invokeMethod(
            this, [this, file, generation, started] { FileEnded(file, generation, started); }, Qt::QueuedConnection);
    });
}

void PictureDrawer::FileEnded(std::size_t file, int generation, bool started)
{
    // Without this check, the end of an abandoned drawing would start a file of the new one.
    if (generation != m_generation)
        return;
    emit fileDone(static_cast<int>(file), started);
    if (!started) {   // no tool: no pictures of any file
        for (std::size_t other = file + 1; other < m_files.size(); ++other)
            emit fileDone(static_cast<int>(other), false);
        if (m_waiter.joinable())
            m_waiter.join();
        m_drawing = false;
        return;
    }
    DrawFile(file + 1);
}
