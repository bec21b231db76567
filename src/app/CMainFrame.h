#pragma once

#include <QMainWindow>

#include "JobFolders.h"

class CMendarixView;
class Prompts;

// The main window: hosts the view and refuses to close while a run is busy.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(Prompts& prompts, const mendarix::JobFolders& folders, const QString& language);
    CMendarixView* View() const { return m_pView; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Prompts& m_prompts;
    CMendarixView* m_pView;
};
