/*
 * Builds the message shown when a repair has finished, with the target folder as a clickable
 * label. CMyStatic turns a left-button release into its clicked signal, which the dialog connects
 * to opening the folder; OK closes the dialog. The widgets are children of the dialog, which
 * deletes them with itself.
 */
#include "ui/CDlgCustomMessage.h"

#include "ui/Prompts.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QUrl>

#include "ui/Translate.h"

CMyStatic::CMyStatic(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void CMyStatic::mouseReleaseEvent(QMouseEvent* event)
{
    // Other buttons emit nothing, but the base class still gets every release.
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

CDlgCustomMessage::CDlgCustomMessage(const QString& folder, QWidget* parent, const QString& summary)
    : QDialog(parent), m_strFolder(folder), m_stcFolder(new CMyStatic(this))
{
    setWindowTitle(QStringLiteral("Mendarix"));
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* text = new QLabel(
        Tr("File repair process is completed. Repaired file(s) have been saved to the following location:"), this);
    text->setObjectName(QStringLiteral("completionText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    m_stcFolder->setObjectName(QStringLiteral("m_stcFolder"));
    m_stcFolder->setText(folder);
    QFont underlined = m_stcFolder->font();
    underlined.setUnderline(true);
    m_stcFolder->setFont(underlined);
    m_stcFolder->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));
    // The lambda reads the folder from the member, since the constructor's reference may be gone
    // by the time of a click. fromLocalFile escapes characters such as # that would otherwise be
    // read as URL syntax.
    connect(m_stcFolder, &CMyStatic::clicked, this,
            [this] { OpenExternally(QUrl::fromLocalFile(m_strFolder)); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    // The icon spans rows 0 and 1, beside both the text and the folder.
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(text, 0, 1);
    layout->addWidget(m_stcFolder, 1, 1);
    // Without a summary row 2 stays empty and takes no height, so the buttons can keep row 3
    // either way.
    if (!summary.isEmpty()) {
        auto* counts = new QLabel(summary, this);
        counts->setObjectName(QStringLiteral("completionSummary"));
        counts->setAlignment(Qt::AlignCenter);
        layout->addWidget(counts, 2, 1);
    }
    layout->addWidget(buttons, 3, 0, 1, 2, Qt::AlignCenter);
    setMinimumWidth(500);
}
