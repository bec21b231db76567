#include "Prompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "CDlgCustomMessage.h"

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
    return QFileDialog::getOpenFileNames(m_pParent, title, QString(), QStringLiteral("PDF File(*.pdf *.PDF *.Pdf)"),
                                         nullptr, QFileDialog::DontConfirmOverwrite);
}

QString QtPrompts::ChooseFolder(const QString& title)
{
    return QFileDialog::getExistingDirectory(m_pParent, title);
}

void QtPrompts::ShowCompletion(const QString& folder)
{
    CDlgCustomMessage dialog(folder, m_pParent);
    dialog.exec();
}
