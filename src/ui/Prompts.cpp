/*
 * Puts the window's questions to the user in modal Qt dialogs, and opens links, files and folders
 * outside the program. The two meet in g_openFailurePrompts: OpenExternally returns before the
 * outcome is known, and a failure found later is told through the prompts object set there.
 */
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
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
    // Closing the box without an answer counts as No.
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

std::optional<PasswordAnswer> QtPrompts::AskPassword(const QString& file, bool wrongBefore)
{
    QDialog dialog(m_parent);
    dialog.setWindowTitle(QStringLiteral("Mendarix"));
    auto* layout = new QVBoxLayout(&dialog);
    QString said = Tr("%1 is encrypted: type the password that opens it, its user's or its owner's.").arg(file);
    // After a failed try the same request is shown again, with the reason on a line above it.
    if (wrongBefore)
        said = Tr("The password given does not open it.") + QStringLiteral("\n") + said;
    auto* label = new QLabel(said, &dialog);
    label->setWordWrap(true);
    auto* field = new QLineEdit(&dialog);
    field->setEchoMode(QLineEdit::Password);
    label->setBuddy(field);
    auto* forTheRest = new QCheckBox(Tr("The same for the rest of the batch"), &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(forTheRest);
    layout->addWidget(buttons);
    field->setFocus();
    // OK with an empty field is treated as a cancel, so a returned answer holds at least one
    // character.
    if (dialog.exec() != QDialog::Accepted || field->text().isEmpty())
        return std::nullopt;
    return PasswordAnswer{field->text(), forTheRest->isChecked()};
}

namespace {

// Not owned. Whoever sets it must set null before the object goes, because a failure can be
// reported long after the link was clicked; while it is null, failures are not shown.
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

// True means only that the attempt was begun. The process has no parent and outlives this call, so
// its handlers delete it.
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
    // A process that failed to start sends no finished signal, so this handler tries Qt's own way
    // of opening and does the deleting. After other errors, such as a crash, finished still comes
    // and handles both.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (!QDesktopServices::openUrl(url))
            TellOpenFailed(url);
        process->deleteLater();
    });
    // Sent to the null device, as output that no one reads would gather in the QProcess.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QStringLiteral("xdg-open"), {url.isLocalFile() ? url.toLocalFile() : url.toString()});
    return true;
}
