#pragma once

#include <QMainWindow>
#include <QString>

#include "jobs/JobFolders.h"

class CMendarixView;
class Prompts;
class QActionGroup;
class QLabel;
class QMenu;
class QToolButton;

// The main window: menus, keys, status bar, the nine looks, help, the language
// flags, and the close confirmation (refused while a run is busy).
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(Prompts& prompts, const mendarix::JobFolders& folders);
    ~CMainFrame() override;
    CMendarixView* View() const { return m_view; }

    // Switches to look 210 to 218, stores it and marks its menu item.
    void SetApplicationLook(int look);
    int ApplicationLook() const { return m_nAppLook; }
    void ShowHelp();
    void ChooseLanguage(const QString& language);
    void ShowAbout();
    // Files a later start handed over: listed, on the file page at once or,
    // during or after a run, for the next one (the status bar says so); the
    // window comes to the front.
    void TakeHandedOverFiles(const QStringList& files);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateMenus();
    void CreateStatusBar();
    void CreateShortcuts();
    void CreateLanguageButtons();
    void RenamePopupItems(QMenu* menu);
    void Print();

    Prompts& m_prompts;
    mendarix::JobFolders m_folders;
    CMendarixView* m_view;
    int m_nAppLook = 215;
    QString m_helpFolder;   // the folder current at start
    QActionGroup* m_looks = nullptr;
    QToolButton* m_flags[3] = {};
    QLabel* m_lockIndicators[3] = {};
};

// The nine looks: command numbers 210 to 218.
inline constexpr int kFirstLook = 210;
inline constexpr int kLastLook = 218;
