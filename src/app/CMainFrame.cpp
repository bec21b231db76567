/*
 * Runs the main window around a CMendarixView, which holds the file list and does the repairs.
 * Menus, shortcuts and dropped files all end in calls to that view, and the list's commands are
 * let through only while it shows the file page. The constructor builds menus, status bar,
 * shortcuts and flags before it applies the stored look, which needs the menu's action group. Look
 * and language are kept through app_settings, and every way of quitting passes through closeEvent.
 */
#include "app/CMainFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <functional>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "settings/AppSettings.h"
#include "ui/Artwork.h"
#include "app/CAboutDlg.h"
#include "app/MenuMnemonics.h"
#include "ui/CMendarixView.h"
#include "ui/Prompts.h"
#include "ui/Translate.h"

namespace {

// The looks: a Qt style and the window, base, button, text and highlight colours.
struct Look {
    // The number is what the settings store and what the menu item carries as its data.
    int command;
    const char* name;
    const char* style;
    // Each colour is written 0xRRGGBB; QColor made from a QRgb ignores the alpha byte, so all of
    // them are opaque.
    QRgb window, base, button, text, highlight;
};

// The order matters: SetApplicationLook falls back to index 5, which is 215, and CreateMenus puts
// every entry from 215 onwards into the Tinted submenu. A new entry placed before 215 would shift
// the fallback.
constexpr Look kLooks[] = {
    {210, "Classic Gray", "Windows", 0xd4d0c8, 0xffffff, 0xd4d0c8, 0x000000, 0x0a246a},
    {211, "Pale Gray", "Fusion", 0xf6f6f6, 0xffffff, 0xeeede8, 0x000000, 0xb6bdd2},
    {212, "Beige", "Fusion", 0xece9d8, 0xffffff, 0xf4f3ee, 0x000000, 0x316ac5},
    {213, "Light Blue and Orange", "Fusion", 0xdde9f8, 0xffffff, 0xc3daf9, 0x000000, 0xffc45c},
    {214, "Warm Gray", "Fusion", 0xeeede5, 0xffffff, 0xe1dfd2, 0x000000, 0x3399ff},
    {215, "Blue Style", "Fusion", 0xd5e4f7, 0xffffff, 0xe3effc, 0x15428b, 0x3c7fb1},
    {216, "Black Style", "Fusion", 0x3c3c3c, 0x2b2b2b, 0x535353, 0xf0f0f0, 0xf5a623},
    {217, "Silver Style", "Fusion", 0xe5e8ed, 0xffffff, 0xf2f4f7, 0x4c535c, 0x8a98ad},
    {218, "Aqua Style", "Fusion", 0xd3ecef, 0xffffff, 0xe5f6f7, 0x1f4e5a, 0x2aa3b5},
};

void ApplyLook(const Look& look)
{
    // The application takes ownership of the created style, so it is not deleted here.
    QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(look.style)));
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(look.window));
    palette.setColor(QPalette::Base, QColor(look.base));
    palette.setColor(QPalette::AlternateBase, QColor(look.window));
    palette.setColor(QPalette::Button, QColor(look.button));
    // Disabled text halfway to its background, so that what cannot be used looks so.
    const QColor text(look.text), window(look.window);
    // Black Style, for example, has text 0xf0f0f0 on window 0x3c3c3c: (240 + 60) / 2 gives 150 in
    // each channel, a middle grey.
    const QColor disabled((text.red() + window.red()) / 2, (text.green() + window.green()) / 2,
                          (text.blue() + window.blue()) / 2);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        // Without a group, setColor sets the role for all groups, so the disabled colour has to be
        // set after it or it would be overwritten.
        palette.setColor(role, text);
        palette.setColor(QPalette::Disabled, role, disabled);
    }
    palette.setColor(QPalette::Highlight, QColor(look.highlight));
    // The text on a selection is chosen by the highlight's brightness. 0xffc45c has a grey value
    // of 200 and gets black text; 0x3399ff has 133 and gets white.
    palette.setColor(QPalette::HighlightedText, qGray(look.highlight) > 140 ? Qt::black : Qt::white);
    QApplication::setPalette(palette);
}

// Whether a keyboard lock LED is lit, where the kernel shows one.
bool LockLit(const char* suffix)
{
    QDir leds(QStringLiteral("/sys/class/leds"));
    // Each keyboard has its own entry, such as input3::capslock, and one lit LED is enough. With
    // no matching entry the loop does nothing and the lock counts as off.
    for (const QString& entry : leds.entryList({QStringLiteral("*::") + QLatin1String(suffix)}, QDir::AllEntries)) {
        QFile brightness(leds.filePath(entry) + QStringLiteral("/brightness"));
        // The kernel ends the number with a line feed, hence the trim; any value but 0 is lit. An
        // entry that cannot be opened is passed over.
        if (brightness.open(QIODevice::ReadOnly) && brightness.readAll().trimmed() != "0")
            return true;
    }
    return false;
}

}  // namespace

// The prompts are kept by reference and have to outlive the window, while the folders are copied.
CMainFrame::CMainFrame(Prompts& prompts, const mendarix::JobFolders& folders)
    : m_prompts(prompts), m_folders(folders), m_view(new CMendarixView(prompts, folders, this))
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QStringLiteral("Mendarix"));
    // The destructor sets this pointer back to null, so that it does not outlast the window.
    SetOpenFailurePrompts(&m_prompts);
    setCentralWidget(m_view);
    setMinimumSize(760, 480);
    m_nAppLook = app_settings::StoredApplicationLook();
    // Taken once at start, so a later change of the current folder does not move the place where
    // help is looked for. The slash is added because ShowHelp appends the file name directly.
    m_helpFolder = QDir::currentPath() + QLatin1Char('/');
    CreateMenus();
    CreateStatusBar();
    CreateShortcuts();
    // The flags have to exist before the window is first shown, since resizeEvent uses all three
    // without a check.
    CreateLanguageButtons();
    SetApplicationLook(m_nAppLook);
    setAcceptDrops(true);
}

// Files and folders dropped on the window are taken as files handed over:
// a folder stands for the PDF files under it.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag without URLs is not accepted here, so no drop of it follows.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // URLs that are not local files, such as a web link dragged from a browser, are left out.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    TakeHandedOverFiles(PdfPathsIn(paths));
}

CMainFrame::~CMainFrame()
{
    SetOpenFailurePrompts(nullptr);
}

void CMainFrame::CreateMenus()
{
    // What follows the tab in an item's text is only displayed as a key hint; the keys themselves
    // work through CreateShortcuts. A changed key has to be changed in both places.
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("menuFile"));
    QAction* add = file->addAction(QStringLiteral("Add File(s)\tCtrl+O"), m_view, &CMendarixView::OnAdd);
    add->setStatusTip(QStringLiteral("Add file(s) to repair"));
    QAction* addFolder = file->addAction(QStringLiteral("Add Folder..."), m_view, &CMendarixView::OnAddFolder);
    addFolder->setObjectName(QStringLiteral("actionAddFolder"));
    QAction* remove = file->addAction(QStringLiteral("Remove File(s)\tCtrl+D"), m_view, &CMendarixView::OnRemove);
    remove->setStatusTip(QStringLiteral(" Remove selected file(s) from the list"));
    QAction* repair = file->addAction(QStringLiteral("Repair\tCtrl+R"), m_view, &CMendarixView::OnRepair);
    repair->setStatusTip(QStringLiteral("Repair selected file(s)"));
    file->addSeparator();
    file->addAction(QStringLiteral("Exit\tCtrl+Q"), this, &QWidget::close)->setStatusTip(QStringLiteral("Quit the application"));
    // The list's commands work on the file page only.
    connect(file, &QMenu::aboutToShow, this, [this, add, addFolder, remove, repair] {
        // Checked anew at each opening, because the page can change in between. Exit is not in the
        // list and stays usable on every page.
        for (QAction* action : {add, addFolder, remove, repair})
            action->setEnabled(m_view->ShowsFileList());
    });

    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("menuView"));
    QAction* bar = view->addAction(QStringLiteral("Status Bar"));
    bar->setCheckable(true);
    bar->setChecked(true);
    bar->setStatusTip(QStringLiteral("Show or hide the status bar"));
    connect(bar, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    QMenu* looks = view->addMenu(QStringLiteral("Application Look and Feel"));
    QMenu* tinted = nullptr;
    m_looks = new QActionGroup(this);
    for (const Look& look : kLooks) {
        // Once the submenu exists, it takes this look and all later ones; the looks before it go
        // straight into the menu.
        if (look.command == 215)
            tinted = looks->addMenu(QStringLiteral("Tinted"));
        QAction* action = (tinted ? tinted : looks)->addAction(QString::fromLatin1(look.name));
        action->setCheckable(true);
        action->setData(look.command);
        action->setObjectName(QStringLiteral("look%1").arg(look.command));
        // An action group is exclusive by default, so a click on one look unticks the others, even
        // across the two menus.
        m_looks->addAction(action);
        connect(action, &QAction::triggered, this, [this, command = look.command] { SetApplicationLook(command); });
    }

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("menuHelp"));
    help->addAction(QStringLiteral("Software Help\tF1"), this, &CMainFrame::ShowHelp)
        ->setStatusTip(QStringLiteral("Display Software help"));
    help->addAction(QStringLiteral("Visit Software Homepage"), this,
                    [] { OpenExternally(QUrl(app_settings::HomePage())); });
    help->addAction(QStringLiteral("About Mendarix..."), this, &CMainFrame::ShowAbout)
        ->setStatusTip(QStringLiteral(" View Program information"));

    // The search is recursive and so finds the nested look menus too, but only those that exist
    // already: a menu added after this loop would stay untranslated.
    for (QMenu* menu : findChildren<QMenu*>()) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { RenamePopupItems(menu); });
        RenamePopupItems(menu);   // a submenu's caption is an item of the menu above
    }
    const QString language = app_settings::StoredLanguage();
    // The captions belong to the menu bar and not to a QMenu, so RenamePopupItems does not reach
    // them. They are translated once, here.
    for (QAction* caption : menuBar()->actions())
        caption->setText(WithMnemonic(Tr(caption->text()), caption->text(), language));
}

// Each time a menu opens its items and their status tips are looked up in the
// catalog by their English names, and given the letter that reaches them in
// the language; the key hint is no text to translate: every language shows
// it. The first time an item is renamed its English text is kept, so that the
// lookup never starts from a translation.
void CMainFrame::RenamePopupItems(QMenu* menu)
{
    const char* kEnglish = "englishText";
    const char* kEnglishTip = "englishStatusTip";
    const QString language = app_settings::StoredLanguage();
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        if (!action->property(kEnglish).isValid()) {
            action->setProperty(kEnglish, action->text());
            action->setProperty(kEnglishTip, action->statusTip());
        }
        const QString text = action->property(kEnglish).toString();
        // "Add File(s)\tCtrl+O" splits into "Add File(s)", which is looked up, and "Ctrl+O", which
        // is put back unchanged. An item without a tab has an empty hint and gets no tab.
        const QString english = text.section(u'\t', 0, 0);
        QString renamed = WithMnemonic(Tr(english), english, language);
        if (const QString hint = text.section(u'\t', 1); !hint.isEmpty())
            renamed += u'\t' + hint;
        action->setText(renamed);
        // Some tips begin with a space; they are trimmed so that the lookup uses the bare text.
        action->setStatusTip(Tr(action->property(kEnglishTip).toString().trimmed()));
    }
}

// The number reported is how far the list grew, not how many paths came in, so paths that AddFiles
// does not list are not counted. With an empty list the window still comes to the front.
void CMainFrame::TakeHandedOverFiles(const QStringList& files)
{
    if (!files.isEmpty()) {
        const int before = m_view->ListedPaths().size();
        m_view->AddFiles(files);
        const int added = m_view->ListedPaths().size() - before;
        if (!m_view->ShowsFileList() && added > 0)
            m_view->NoteHandedOver(added);
    }
    raise();
    activateWindow();
}

void CMainFrame::CreateStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    const QString ready = Tr("Ready");
    statusBar()->showMessage(ready);
    // The status bar reports an empty message when a menu's status tip ends or the text is
    // cleared, and "Ready" is put back. Showing it emits the signal again, but with text, so it
    // does not loop.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this, ready](const QString& message) {
        if (message.isEmpty())
            statusBar()->showMessage(ready);
    });
    // During a run the whole batch, "Ready" only when idle.
    connect(m_view, &CMendarixView::batchStatus, this, [this](const QString& text) {
        // Clearing emits an empty message, which the handler above turns into "Ready".
        if (text.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(text);
    });
    // The two arrays are paired by index: each label shows the LED whose name stands at the same
    // place below it.
    const char* names[] = {"CAP", "NUM", "SCRL"};
    const char* leds[] = {"capslock", "numlock", "scrolllock"};
    for (int i = 0; i < 3; ++i) {
        m_lockIndicators[i] = new QLabel(QString::fromLatin1(names[i]), this);
        m_lockIndicators[i]->setObjectName(QString::fromLatin1(names[i]));
        statusBar()->addPermanentWidget(m_lockIndicators[i]);
    }
    // The lambda copies the array of names, since the timer goes on calling it after this function
    // has ended. A label is enabled while its LED is lit and greyed otherwise.
    auto refresh = [this, leds] {
        for (int i = 0; i < 3; ++i)
            m_lockIndicators[i]->setEnabled(LockLit(leds[i]));
    };
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, refresh);
    // The locks are read twice a second; the direct call after this sets the labels without
    // waiting for the first tick.
    poll->start(500);
    refresh();
}

void CMainFrame::CreateShortcuts()
{
    // The keys the File menu shows, and Ctrl+N and Ctrl+S as further keys for Add and Repair.
    const std::pair<const char*, std::function<void()>> fileCommands[] = {
        {"Ctrl+O", [this] { m_view->OnAdd(); }},    {"Ctrl+N", [this] { m_view->OnAdd(); }},
        {"Ctrl+D", [this] { m_view->OnRemove(); }}, {"Ctrl+R", [this] { m_view->OnRepair(); }},
        {"Ctrl+S", [this] { m_view->OnRepair(); }},
    };
    for (const auto& [key, command] : fileCommands)
        connect(new QShortcut(QKeySequence(QString::fromLatin1(key)), this), &QShortcut::activated, this,
                [this, command] {
                    // These shortcuts are separate from the menu actions, so greying an item does
                    // not stop its key. The page has to be tested here as well.
                    if (m_view->ShowsFileList())
                        command();
                });
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+P")), this), &QShortcut::activated, this,
            &CMainFrame::Print);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &CMainFrame::ShowHelp);
    // F10 opens the menu bar's first menu, as on the desktops that have one.
    // (After the key's own events: its release would close the menu at once.)
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (!menuBar()->actions().isEmpty())
                menuBar()->setActiveAction(menuBar()->actions().front());
        });
    });
    // Quits as Exit does, as on every Linux desktop (a busy run refuses to close).
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this), &QShortcut::activated, this, &QWidget::close);
}

// The flags belong to no layout; resizeEvent places them.
void CMainFrame::CreateLanguageButtons()
{
    const char* languages[] = {"English", "French", "German"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(this);
        // The English name serves as object name, flag key, tooltip and stored setting, so it is
        // not translated.
        const QString language = QString::fromLatin1(languages[i]);
        button->setObjectName(QStringLiteral("flag") + language);
        button->setIcon(QIcon(artwork::Flag(language)));
        button->setToolTip(language);
        button->setAutoRaise(true);
        button->setStyleSheet(QStringLiteral("QToolButton { background: rgb(191,219,255); border: none; }"));
        connect(button, &QToolButton::clicked, this, [this, language] { ChooseLanguage(language); });
        m_flags[i] = button;
    }
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // In a window 800 wide the flags start at 760, 735 and 710. Each is 20 wide, which leaves gaps
    // of 5 between them and 20 at the right edge.
    const int offsets[] = {40, 65, 90};   // English, French, German, from the right edge
    for (int i = 0; i < 3; ++i) {
        m_flags[i]->setGeometry(width() - offsets[i], 1, 20, 19);
        // They share the strip at the top with the menu bar and are raised so that it does not
        // cover them.
        m_flags[i]->raise();
    }
}

void CMainFrame::SetApplicationLook(int look)
{
    const Look* chosen = &kLooks[5];   // any other value: the blue style
    for (const Look& candidate : kLooks)
        if (candidate.command == look)
            chosen = &candidate;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_nAppLook = look;
    ApplyLook(*chosen);
    // setChecked does not emit triggered, the signal the menu items are connected to, so ticking
    // an item does not call this method again.
    for (QAction* action : m_looks->actions())
        action->setChecked(action->data().toInt() == look);
    app_settings::StoreApplicationLook(look);
    QApplication::restoreOverrideCursor();
}

void CMainFrame::ShowHelp()
{
    // Beside the folder Mendarix was started from, else beside the program.
    for (const QString& folder : {m_helpFolder, QString::fromStdString(m_folders.programFolder)}) {
        // No separator is put in between, so both folder strings have to end in a slash.
        const QString manual = folder + QStringLiteral("Mendarix.html");
        if (QFile::exists(manual)) {
            OpenExternally(QUrl::fromLocalFile(manual));
            return;
        }
    }
    m_prompts.Message(Tr("Mendarix.chm file not exist, please reinstall software "));
}

void CMainFrame::ChooseLanguage(const QString& language)
{
    if (!m_prompts.Ask(Tr("Are you sure you want to switch tool language?")))
        return;
    app_settings::StoreLanguage(language);
    m_prompts.Message(Tr("Please close the software and start it again: it then shows the language chosen."));
    // The close waits until the click has been handled. It goes through closeEvent, where the user
    // can still refuse; the language is already stored by then.
    QTimer::singleShot(0, this, &QWidget::close);
}

void CMainFrame::ShowAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CMainFrame::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Declared after the printer, so it is destroyed first and ends the print job while the
    // printer still exists.
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    // The view is enlarged or shrunk to the largest size that fits the page without distortion:
    // 800 by 600 on a page of 4000 by 6000 becomes 4000 by 3000.
    const QSize size = m_view->size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    // Maps the view's own coordinates onto the scaled area, so render can draw as it does on the
    // screen.
    painter.setWindow(m_view->rect());
    m_view->render(&painter);
}

// Exit, Ctrl+Q and the language change all come here, and an ignored event keeps the window open.
// A busy run returns early, so that only one of the two questions is asked.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_view->IsBusy()) {
        // One question: the run and its tools end, and the window closes.
        if (!m_prompts.Ask(Tr("Stop the repair and quit?"))) {
            event->ignore();
            return;
        }
        m_view->AbortRun();
        event->accept();
        return;
    }
    if (!m_prompts.Ask(Tr("Do you want to close the software?"))) {
        event->ignore();
        return;
    }
    event->accept();
}
