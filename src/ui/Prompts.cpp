#include "ui/Prompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#include "ui/CDlgCustomMessage.h"
#include "ui/Translate.h"

void QtPrompts::Message(const QString& text)
{
    QMessageBox::information(m_parent, QStringLiteral("Mendarix"), text);
}

bool QtPrompts::Ask(const QString& text)
{
    return QMessageBox::question(m_parent, QStringLiteral("Mendarix"), text) == QMessageBox::Yes;
}

QStringList QtPrompts::OpenPdfFiles(const QString& title)
{
    // PDFs in any letter case.
    return QFileDialog::getOpenFileNames(m_parent, title, QString(), QStringLiteral("PDF File(*.[pP][dD][fF])"),
                                         nullptr, QFileDialog::DontConfirmOverwrite);
}

QString QtPrompts::ChooseFolder(const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(m_parent, title, start);
}

void QtPrompts::ShowCompletion(const QString& folder, const QString& summary)
{
    CDlgCustomMessage dialog(folder, m_parent, summary);
    dialog.exec();
}

namespace {

Prompts* g_openFailurePrompts = nullptr;

}  // namespace

void SetOpenFailurePrompts(Prompts* prompts)
{
    g_openFailurePrompts = prompts;
}

void TellOpenFailed(const QUrl& url)
{
    if (g_openFailurePrompts)
        g_openFailurePrompts->Message(
            Tr("Unable to open: %1").arg(url.isLocalFile() ? url.toLocalFile() : url.toString()));
}

bool OpenExternally(const QUrl& url)
{
    // xdg-open is started and watched: QDesktopServices says a file was
    // opened once xdg-open started, even when it then finds no program for it
    // (exit 3). The process is never ended from here: the program it starts
    // may be the one that shows the file, and it outlives the window.
    auto* process = new QProcess();
    QObject::connect(process, &QProcess::finished, process, [process, url](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            TellOpenFailed(url);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (!QDesktopServices::openUrl(url))
            TellOpenFailed(url);
        process->deleteLater();
    });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QStringLiteral("xdg-open"), {url.isLocalFile() ? url.toLocalFile() : url.toString()});
    return true;
}
