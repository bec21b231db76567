/*
 * Builds the modal About box and the licence window it opens. The constructor stacks the banner,
 * name, version text and link lines in one column, with the Licences and OK buttons below.
 * Addresses come from app_settings when the box is built, and a click hands them to
 * OpenExternally. The version text is a plain QLabel, so its clicks arrive through eventFilter
 * instead of a signal.
 */
#include "app/CAboutDlg.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "settings/AppSettings.h"
#include "ui/Prompts.h"
#include "ui/Artwork.h"
#include "ui/CDlgCustomMessage.h"
#include "ui/Translate.h"

namespace {

// Makes one centred line styled as a link, blue and underlined. The name is only the object name;
// the text goes through Tr, so it has to be the English wording.
CMyStatic* LinkLine(QWidget* parent, const char* name, const char* text, const QString& target)
{
    auto* line = new CMyStatic(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setText(Tr(text));
    line->setAlignment(Qt::AlignCenter);
    QFont underlined = line->font();
    underlined.setUnderline(true);
    line->setFont(underlined);
    line->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));
    // The target is copied into the lambda because the click comes long after this function has
    // returned. With the parent as context, the connection ends when the dialog does.
    QObject::connect(line, &CMyStatic::clicked, parent, [target] { OpenExternally(QUrl(target)); });
    return line;
}

}  // namespace

// The header's extern declaration gives this constant external linkage; without that include, a
// const at namespace scope would be visible in this file only.
const char* const kLicences =
    "Mendarix ships and links these components, each under its own licence:\n\n"
    "Qt 6 (Core, Widgets): GNU LGPL 3.0\n"
    "MuPDF (the renderer Trelvex, the rewriter Trelvex1, the assessing tool): GNU AGPL 3.0 or later; "
    "the tools that link it are distributed under the AGPL as well\n"
    "poppler (the second assessing tool): GNU GPL 2.0 or later\n"
    "zlib: zlib licence\n"
    "libpng: libpng licence\n"
    "libjpeg-turbo: IJG licence and BSD 3-Clause\n"
    "OpenSSL (libcrypto): Apache 2.0\n"
    "nlohmann/json: MIT\n\n"
    "The licence texts are in /usr/share/common-licenses and in each package's folder under /usr/share/doc.";

// The view lives on the stack and exec blocks until it is closed, so the widgets parented to it go
// with it on return.
void ShowLicences(QWidget* parent)
{
    QDialog view(parent);
    view.setObjectName(QStringLiteral("licencesView"));
    view.setWindowTitle(Tr("Licences"));
    auto* text = new QTextEdit(&view);
    text->setObjectName(QStringLiteral("licencesText"));
    text->setReadOnly(true);
    text->setPlainText(QString::fromUtf8(kLicences));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &view);
    // A Close button has the reject role, so the box emits rejected for it and not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &view, &QDialog::reject);
    auto* layout = new QVBoxLayout(&view);
    layout->addWidget(text);
    layout->addWidget(buttons);
    view.resize(560, 360);
    view.exec();
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(Tr("About Mendarix..."));
    // The selector limits the white background to the dialog itself; a bare rule would also reach
    // the buttons inside it.
    setStyleSheet(QStringLiteral("CAboutDlg { background: white; }"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* banner = new QLabel(this);
    banner->setPixmap(artwork::AboutBanner());
    auto* title = new QLabel(QStringLiteral("Mendarix "), this);
    title->setObjectName(QStringLiteral("aboutTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    m_version = new QLabel(QStringLiteral("Version " MENDARIX_VERSION "\nCopyright \u00A9 2025-2027 the Mendarix developers"), this);
    m_version->setObjectName(QStringLiteral("aboutVersion"));
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setTextFormat(Qt::PlainText);
    m_version->installEventFilter(this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    // No margin at the top and sides lets the banner reach the edges; the 12 pixels below keep the
    // buttons off the border.
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(banner, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addWidget(m_version);
    layout->addWidget(LinkLine(this, "linkHomePage", "Visit Home Page", app_settings::HomePage()));
    layout->addWidget(LinkLine(this, "linkSales", "Contact Sales", QStringLiteral("mailto:") + app_settings::SalesMail()));
    layout->addWidget(
        LinkLine(this, "linkSupport", "Contact Support", QStringLiteral("mailto:") + app_settings::SupportMail()));
    auto* licences = new QPushButton(Tr("Licences"), this);
    licences->setObjectName(QStringLiteral("buttonLicences"));
    connect(licences, &QPushButton::clicked, this, [this] { ShowLicences(this); });
    layout->addWidget(licences, 0, Qt::AlignHCenter);
    layout->addWidget(buttons, 0, Qt::AlignHCenter);
}

// A click with either button on the version text opens the home page too.
bool CAboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_version && event->type() == QEvent::MouseButtonRelease) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            OpenExternally(QUrl(app_settings::HomePage()));
    }
    // The click is passed on after the page opens, so the label still gets its own event.
    return QDialog::eventFilter(watched, event);
}
