#include "CMainFrame.h"

#include <QCloseEvent>

#include "CMendarixView.h"
#include "Prompts.h"
#include "StringCatalog.h"

CMainFrame::CMainFrame(Prompts& prompts, const mendarix::JobFolders& folders, const QString& language)
    : m_prompts(prompts), m_pView(new CMendarixView(prompts, folders, language, this))
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QStringLiteral("Mendarix"));
    setCentralWidget(m_pView);
    setMinimumSize(760, 480);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_pView->IsBusy()) {
        m_prompts.Message(QString::fromStdString(mendarix::TranslateText("Please stop current process.")));
        event->ignore();
        return;
    }
    event->accept();
}
