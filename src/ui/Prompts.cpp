#include "ui/Prompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "ui/CDlgCustomMessage.h"
#include "ui/Translate.h"

void QtPrompts::Message(const QString& text)
{
    QMessageBox::information(m_pParent, QStringLiteral("Mendarix"), text);
}

bool QtPrompts::Ask(const QString& text)
{
    return QMessageBox::question(m_pParent, QStringLiteral("Mendarix"), text) == QMessageBox::Yes;
}

QStringList QtPrompts::OpenPdfFiles(const QString& title)
{
    // PDFs in any letter case.
    return QFileDialog::getOpenFileNames(m_pParent, title, QString(), QStringLiteral("PDF File(*.[pP][dD][fF])"),
                                         nullptr, QFileDialog::DontConfirmOverwrite);
}

QString QtPrompts::ChooseFolder(const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(m_pParent, title, start);
}

void QtPrompts::ShowCompletion(const QString& folder, const QString& summary)
{
    CDlgCustomMessage dialog(folder, m_pParent, summary);
    dialog.exec();
}

namespace {

Prompts* g_openFailurePrompts = nullptr;

}  // namespace

void SetOpenFailurePrompts(Prompts* prompts)
{
    g_openFailurePrompts = prompts;
}

bool OpenExternally(const QUrl& url)
{
    if (QDesktopServices::openUrl(url))
        return true;
    if (g_openFailurePrompts)
        g_openFailurePrompts->Message(
            Tr("Unable to open: %1").arg(url.isLocalFile() ? url.toLocalFile() : url.toString()));
    return false;
}
