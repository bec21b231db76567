/*
 * Drives the main window with simulated keys, drops and clicks, and tests the single instance and
 * its hand-over of files with real processes and sockets. Window tests run on ViewFixture: Open()
 * makes the frame, and prompts holds the answers a test queues before acting and the questions and
 * messages recorded since. The socket tests put the process id into their names, so runs side by
 * side do not meet, and turn the event loop themselves, because the listener does its work there.
 * Look, language, DISPLAY and the text catalog outlive a single frame or dialog, so several tests
 * set them back before they end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QShortcut>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QUrl>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ui/CDlgCustomMessage.h"
#include "app/CAboutDlg.h"
#include "app/HandOverListener.h"
#include "jobs/FolderHelpers.h"
#include "app/SingleInstance.h"
#include "WindowFixture.h"

namespace {

// The second claim is made in a forked process, which can report only through its exit status: 0
// would mean that it too was first, 7 that it was refused.
TEST(SingleInstance, OneHolderAtATimeAcrossProcesses)
{
    const std::string name = "mendarix-test-" + std::to_string(::getpid());
    {
        // The inner block ends this holder's life before the last check, which needs the name to
        // be free again.
        SingleInstance first(name);
        ASSERT_TRUE(first.IsFirst());
        // The child leaves through _exit, so it neither goes on with the remaining tests nor runs
        // the exit handlers and buffered output inherited from the parent.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(SingleInstance(name).IsFirst() ? 0 : 7);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 7) << "a second process is told another instance runs";
    }
    EXPECT_TRUE(SingleInstance(name).IsFirst()) << "the name is free once its holder is gone";
}

// One window per display session: a start on another display opens its own,
// a start on the same one finds the first.
TEST(SingleInstance, EachDisplaySessionHasItsOwn)
{
    const std::string name = "mendarix-test-display-" + std::to_string(::getpid());
    const char* display = std::getenv("DISPLAY");
    // Copied, because setenv below may invalidate the text getenv points to. Afterwards the old
    // pointer serves only to tell whether the variable was set at all.
    const std::string kept = display ? display : "";
    ::setenv("DISPLAY", ":71", 1);
    SingleInstance first(name);
    ASSERT_TRUE(first.IsFirst());
    EXPECT_FALSE(SingleInstance(name).IsFirst()) << "the same display: the first window's";
    ::setenv("DISPLAY", ":72", 1);
    // The holder made under :71 is still alive here, so being first can come only from the changed
    // display, not from a freed name.
    EXPECT_TRUE(SingleInstance(name).IsFirst()) << "another display: a window of its own";
    // An unset variable is removed again rather than set to an empty text, so later tests find the
    // environment as it was.
    if (display)
        ::setenv("DISPLAY", kept.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

// The cases build on each other: Ctrl+O lists the file (1), Ctrl+D removes it (0), Ctrl+N lists it
// again (1), and Ctrl+R leaves the list alone (1). Changing their order changes the counts
// expected.
TEST_F(ViewFixture, EveryKeyTheFileMenuShowsDoesWhatItsItemDoes)
{
    Open();
    const QString pdf = File("a.pdf");
    QMenu* file = frame->findChild<QMenu*>(QStringLiteral("menuFile"));
    ASSERT_NE(file, nullptr);
    struct Case {
        const char* key;
        const char* item;   // the File menu item whose text shows the key, if any
        int listed;         // files listed afterwards
    } cases[] = {{"Ctrl+O", "&Add File(s)\tCtrl+O", 1}, {"Ctrl+D", "Rem&ove File(s)\tCtrl+D", 0},
                 {"Ctrl+N", nullptr, 1},                {"Ctrl+R", "&Repair\tCtrl+R", 1}};
    // Ctrl+R finds no folder chosen (none scripted): the run does not start.
    for (const Case& c : cases) {
        // Ctrl+N is bound without a menu item showing it, so its null item skips this check.
        if (c.item) {
            bool shown = false;
            for (QAction* action : file->actions())
                shown = shown || action->text() == QString::fromLatin1(c.item);
            EXPECT_TRUE(shown) << c.key;
        }
        // Queued afresh on each turn, so that a key that asks for files is given a.pdf; the other
        // keys do not need it.
        prompts.files = {{pdf}};
        // Ctrl+D works on the selection, so a listed file is selected before each key. On the
        // first turn the list is still empty.
        if (QTreeWidget* list = Find<QTreeWidget>("m_listFiles"); list->topLevelItemCount() > 0)
            list->topLevelItem(0)->setSelected(true);
        // The key goes to the window handle, not to the action, so the check covers the binding
        // itself and not merely what the action does.
        QTest::keySequence(frame->windowHandle(), QKeySequence(QString::fromLatin1(c.key)));
        EXPECT_EQ(Listed().size(), c.listed) << c.key;
    }
    // Ctrl+S repairs too: with a listed file and a folder it starts the run.
    mendarix::CreateFolder(dir / "out");
    prompts.folders = {QString::fromStdString(dir / "out")};
    QTest::keySequence(frame->windowHandle(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(View().m_nPage, 1);
    // The run is let finish first, so Ctrl+Q meets a window with no repair under way.
    RunUntilCompleted();
    // Ctrl+Q quits, as on every desktop, asking first as Exit does.
    ASSERT_TRUE(frame->isVisible());
    prompts.answers = {true};
    QTest::keySequence(frame->windowHandle(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(prompts.questions.count(QStringLiteral("Do you want to close the software?")), 1);
    EXPECT_FALSE(frame->isVisible());
}

// A dropped folder stands for the PDF files under it, as Add Folder's does.
TEST_F(ViewFixture, DroppedFilesAndFoldersAndAddFolderListThePdfs)
{
    Open();
    mendarix::CreateFolder(dir / "docs");
    mendarix::CreateFolder(dir / "docs/sub");
    const QString a = File("docs/a.pdf"), b = File("docs/sub/B.PDF"), c = File("c.pdf");
    // Lies in the dropped folder but must not be listed: the expected list below has no place for
    // it.
    File("docs/notes.txt");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "docs")), QUrl::fromLocalFile(c)});
    // Qt offers a drop only to a widget that accepted the drag's entry. The events are sent by
    // hand here, so that acceptance has to be checked on its own.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame.get(), &drop);
    // The folder's files stand where the folder stood in the drop, before c.pdf. Subfolders are
    // searched, and B.PDF shows that the extension's case does not matter.
    EXPECT_EQ(Listed(), (QStringList{a, b, c}));

    mendarix::CreateFolder(dir / "more");
    const QString d = File("more/d.pdf");
    prompts.folders = {QString::fromStdString(dir / "more")};
    frame->findChild<QAction*>(QStringLiteral("actionAddFolder"))->trigger();
    // Add Folder appends to what is listed; it does not replace it.
    EXPECT_EQ(Listed(), (QStringList{a, b, c, d}));
}

// Checks the box's version label and the button for the licences, then the licence text itself,
// which is read from kLicences and not from an opened window.
TEST_F(ViewFixture, TheAboutBoxNamesTheLicencesOfWhatTheProgramShips)
{
    Open();
    CAboutDlg about(frame.get());
    EXPECT_NE(about.findChild<QPushButton*>(QStringLiteral("buttonLicences")), nullptr);
    const QString version = about.findChild<QLabel*>(QStringLiteral("aboutVersion"))->text();
    EXPECT_FALSE(version.contains(QStringLiteral("rights")));
    EXPECT_EQ(version.count(u'\n'), 1) << "the version, then the maker's notice line";
    // section(u'\n', 1) is everything after the first line break, so this looks at the second line
    // alone.
    EXPECT_TRUE(version.section(u'\n', 1).startsWith(QStringLiteral("Copyright"))) << version.toStdString();
    const QString licences = QString::fromUtf8(kLicences);
    for (const char* component : {"Qt 6", "MuPDF", "poppler", "zlib", "libpng", "libjpeg-turbo", "OpenSSL"})
        EXPECT_TRUE(licences.contains(QString::fromLatin1(component))) << component;
}

// Runs the window's event loop until done() holds; a hang shows as the test's time limit.
template <typename Done>
void ProcessEventsUntil(Done done)
{
    // The 50 is the most milliseconds one call spends on events before done() is asked again. The
    // call returns at once when nothing is pending, so this loop polls rather than sleeps.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A stream socket connected to (or, with listen, listening on) the user's
// abstract name, as the window's hand-over spells it.
int SocketAt(const std::string& name, uid_t uid, bool listen = false)
{
    // The name comes from the same function the program uses, so a test peer cannot drift away
    // from the real spelling.
    const std::string own = SingleInstance::EndpointName(name, uid);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The first byte of sun_path stays zero from the initialiser, which on Linux marks an abstract
    // name: no file is made, and the name goes with its socket. That leaves 107 bytes for the
    // name.
    std::memcpy(address.sun_path + 1, own.data(), own.size());
    // The length must be exact, since trailing zeros would count as part of an abstract name. A
    // name of 30 bytes gives 2 for the family, 1 for the zero byte and 30, so 33.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + own.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (!listen)
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), size);
    else if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0)
        ::listen(fd, 8);
    // The descriptor belongs to the caller, who closes it.
    return fd;
}

// A connected socket to the first instance's name, as a later start of this user makes it.
int ConnectTo(const std::string& name)
{
    return SocketAt(name, ::getuid());
}

// The sender is a child process, so that this one stays free to turn the event loop that receives
// the files and answers.
TEST(SingleInstance, ALaterStartHandsItsRegularFilesToTheFirstWithoutBlockingIt)
{
    mendarix::test::TempDir dir;
    mendarix::test::WriteFile(dir / "a.pdf", "%PDF");
    mendarix::test::WriteFile(dir / "b c.pdf", "%PDF");
    // Opening a FIFO for reading blocks until a writer comes, so a window that opened this one
    // would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo.pdf").c_str(), 0600), 0);
    const std::string name = "mendarix-test-files-" + std::to_string(::getpid());
    SingleInstance first(name);
    ASSERT_TRUE(first.IsFirst());
    EXPECT_FALSE(SingleInstance(name).IsFirst()) << "a second start of the same user finds the first";
    HandOverListener listener(first);
    QStringList received;
    bool handedOver = false;
    QObject::connect(&listener, &HandOverListener::filesHandedOver, [&](const QStringList& files) {
        received = files;
        handedOver = true;
    });
    ProcessEventsUntil([&] { return handedOver; });   // the probe of the second start above
    // The probe raised the signal too. Without this reset the next wait would end at once, before
    // the child's files arrive.
    handedOver = false;

    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(SingleInstance::SendFiles({dir / "a.pdf", dir / "fifo.pdf", dir / "b c.pdf", dir / "gone.pdf"}, name) ==
                        SingleInstance::HandOver::Delivered
                    ? 0
                    : 7);
    // The events come before waitpid: waiting for the child first would stop the loop that the
    // child's answer depends on.
    ProcessEventsUntil([&] { return handedOver; });
    int status = 0;
    ::waitpid(child, &status, 0);
    // The order sent is kept and the space in a name survives; gone.pdf, which does not exist, is
    // left out like the FIFO.
    EXPECT_EQ(received, (QStringList{QString::fromStdString(dir / "a.pdf"), QString::fromStdString(dir / "b c.pdf")}))
        << "only regular files are passed on; the FIFO is never opened";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the later start is told its files arrived";
    EXPECT_EQ(SingleInstance::SendFiles({"/x.pdf"}, name + "-nobody"), SingleInstance::HandOver::NoInstance);
    // A single path of exactly kMaxHandOver bytes is already refused, so the limit is not a length
    // that a path itself may reach.
    EXPECT_EQ(SingleInstance::SendFiles({std::string(SingleInstance::kMaxHandOver, 'x')}, name),
              SingleInstance::HandOver::TooLong);
}

// Two peers that misbehave, one after the other on the same listener, so the second also shows
// that the first left it working.
TEST(SingleInstance, StalledAndVanishingPeersCostTheWindowNothing)
{
    const std::string name = "mendarix-test-peers-" + std::to_string(::getpid());
    SingleInstance first(name);
    // The deadline is cut to one second so that the stalled peer is dropped while the test waits.
    HandOverListener listener(first, std::chrono::seconds(1));
    int handOvers = 0;
    QObject::connect(&listener, &HandOverListener::filesHandedOver, [&] { ++handOvers; });

    // A peer that sends half a path and then nothing: dropped at the deadline, nothing listed.
    const int stalled = ConnectTo(name);
    // Five bytes, without the zero byte that ends a path, so the listener has to go on waiting for
    // the rest.
    ASSERT_EQ(::send(stalled, "/half", 5, 0), 5);
    // Waits for the connection to be seen before waiting for it to go. The count is also 0 before
    // the peer is accepted, so the second wait alone would prove nothing.
    ProcessEventsUntil([&] { return listener.OpenConnections() == 1; });
    ProcessEventsUntil([&] { return listener.OpenConnections() == 0; });
    EXPECT_EQ(handOvers, 0);
    ::close(stalled);

    // A peer that leaves before the answer: writing the answer must not end this process (SIGPIPE).
    const int hasty = ConnectTo(name);
    // Seven bytes: the six characters of the path and the zero byte that completes it.
    ASSERT_EQ(::send(hasty, "/x.pdf", 7, 0), 7);
    ::close(hasty);
    // The hand-over still counts although its sender has gone, since the path had arrived whole.
    ProcessEventsUntil([&] { return handOvers == 1; });
    EXPECT_EQ(listener.OpenConnections(), 0u);
}

// Another user who binds this user's name first gets nothing from this user:
// the later start sends to no one, and this user's window still opens. Here
// this process plays the squatter, and the user is one with another uid.
TEST(SingleInstance, ANameAnotherUserHoldsIsNoInstance)
{
    const std::string name = "mendarix-test-squat-" + std::to_string(::getpid());
    // Merely a different number from this process's uid; the user need not exist, because it is
    // only passed as an argument.
    const uid_t victim = ::getuid() + 1;
    const int squatter = SocketAt(name, victim, true);
    // The squatter's socket does listen, so connecting can succeed. NoInstance must therefore come
    // from noticing that the socket belongs to someone other than the victim.
    EXPECT_EQ(SingleInstance::SendFiles({"/home/victim/secret.pdf"}, name, victim), SingleInstance::HandOver::NoInstance);
    const SingleInstance window(name, victim);
    EXPECT_TRUE(window.IsFirst()) << "the squatter is no instance of the victim's";
    EXPECT_EQ(window.Descriptor(), -1) << "the name stays the squatter's: no hand-over is heard";
    ::close(squatter);
}

// The answers are used in the order queued: the first close is refused and returns false, the
// second goes through. Both must ask.
TEST_F(ViewFixture, CloseAsksFirstAndNoKeepsTheWindow)
{
    Open();
    prompts.answers = {false, true};
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(prompts.questions, (QStringList{QStringLiteral("Do you want to close the software?"),
                                               QStringLiteral("Do you want to close the software?")}));
}

TEST_F(ViewFixture, FlagsStoreTheLanguageOnlyWhenConfirmedThenAskToClose)
{
    Open();
    // After a no, nothing may be stored and no message shown.
    prompts.answers = {false};
    Find<QToolButton>("flagFrench")->click();
    EXPECT_EQ(app_settings::StoredLanguage(), QStringLiteral("English"));
    EXPECT_TRUE(prompts.messages.isEmpty());

    prompts.answers = {true, false};   // switch: yes; close the software: no
    Find<QToolButton>("flagGerman")->click();
    // Lets whatever the click left for the event loop finish before the results are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(app_settings::StoredLanguage(), QStringLiteral("German"));
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Please close the software and start it again: it then shows the language chosen.")});
    EXPECT_EQ(prompts.questions.last(), QStringLiteral("Do you want to close the software?"));
    EXPECT_TRUE(frame->isVisible());
    // The flags sit at the top right: German, French, English.
    EXPECT_EQ(Find<QToolButton>("flagEnglish")->geometry(), QRect(frame->width() - 40, 1, 20, 19));
    // Places count from the right edge: in a frame 800 wide, the English flag covers 760 to 779
    // and the German one starts at 710.
    EXPECT_EQ(Find<QToolButton>("flagGerman")->x(), frame->width() - 90);
}

TEST_F(ViewFixture, TheLookIsMarkedStoredAndKeptForTheNextStart)
{
    Open();
    EXPECT_EQ(frame->ApplicationLook(), 215) << "the default look";
    frame->findChild<QAction*>(QStringLiteral("look216"))->trigger();
    EXPECT_TRUE(frame->findChild<QAction*>(QStringLiteral("look216"))->isChecked());
    EXPECT_FALSE(frame->findChild<QAction*>(QStringLiteral("look215"))->isChecked());
    // Taken while look 216 is in force, as the colour the next look must differ from.
    const QColor black = QApplication::palette().color(QPalette::Window);
    frame->findChild<QAction*>(QStringLiteral("look213"))->trigger();
    EXPECT_NE(QApplication::palette().color(QPalette::Window), black) << "looks differ visibly";
    frame->findChild<QAction*>(QStringLiteral("look216"))->trigger();
    // The frame is destroyed and made anew, so the look found afterwards must have been kept
    // outside it.
    frame.reset();
    Open();
    EXPECT_EQ(frame->ApplicationLook(), 216);
    EXPECT_TRUE(frame->findChild<QAction*>(QStringLiteral("look216"))->isChecked());
    // The choice is stored, so the default is put back; a later test, or this one run again, would
    // otherwise start with 216.
    frame->SetApplicationLook(215);
}

// WCAG contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        // Undoes the sRGB curve for a channel from 0 to 1: a straight line near black, a power
        // above it.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The ratio
    // runs from 1 for equal colours to 21 for black on white: 1.05 / 0.05.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Goes through the nine looks from 210 to 218. The 4.5 is the least contrast WCAG's level AA asks
// of text in normal size.
TEST_F(ViewFixture, EveryLookKeepsEveryTextReadable)
{
    Open();
    QWidget* hint = Find<QWidget>("m_richHint");
    for (int look = 210; look <= 218; ++look) {
        frame->SetApplicationLook(look);
        const QPalette palette = QApplication::palette();
        EXPECT_GE(Contrast(palette.color(QPalette::WindowText), palette.color(QPalette::Window)), 4.5) << look;
        EXPECT_GE(Contrast(palette.color(QPalette::Text), palette.color(QPalette::Base)), 4.5) << look;
        EXPECT_GE(Contrast(palette.color(QPalette::ButtonText), palette.color(QPalette::Button)), 4.5) << look;
        // The hint's background stays the same under every look, so its text colour cannot simply
        // follow the look: light text chosen for a dark window would fade on this pale blue.
        EXPECT_EQ(hint->palette().color(QPalette::Base), QColor(204, 228, 255)) << look << ": the footer's blue";
        EXPECT_GE(Contrast(hint->palette().color(QPalette::Text), hint->palette().color(QPalette::Base)), 4.5)
            << look << ": the hint on the footer's blue";
    }
    frame->SetApplicationLook(215);
}

TEST(AppSettings, OneFileAsDocumented)
{
    // Storing comes first, so that the file exists. It is then read directly, which also shows
    // that the value reaches the disk without waiting for the program to end.
    app_settings::StoreLanguage(QStringLiteral("French"));
    // Needs XDG_CONFIG_HOME to be set for the tests; unset, the expected path would begin at the
    // root.
    const QString path = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Mendarix/Mendarix.conf");
    EXPECT_EQ(app_settings::SettingsFilePath(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    // The key must follow its section's line directly, so this fixes the file's text and not just
    // the value read back.
    EXPECT_TRUE(file.readAll().contains("[LANGUAGE]\nLANGUAGE=French"));
    app_settings::StoreLanguage(QStringLiteral("English"));
}

// The keyboard reaches every menu: F10 opens the first, and in each language
// every caption and item has a letter of its own within its menu.
TEST_F(ViewFixture, EveryMenuItemHasALetterOfItsOwnInEveryLanguage)
{
    for (const char* language : {"English", "French", "German"}) {
        Open(QString::fromLatin1(language));
        // The key bound (the offscreen platform delivers a first key press unreliably).
        QShortcut* f10 = nullptr;
        // Keeps the shortcut already found unless another matches, so f10 stays null only when no
        // shortcut has the key.
        for (QShortcut* shortcut : frame->findChildren<QShortcut*>())
            f10 = shortcut->key() == QKeySequence(Qt::Key_F10) ? shortcut : f10;
        ASSERT_NE(f10, nullptr);
        emit f10->activated();
        for (int turn = 0; turn < 10; ++turn)   // the menu opens once the key's events are done
            QCoreApplication::processEvents();
        QMenu* first = frame->findChild<QMenu*>(QStringLiteral("menuFile"));
        EXPECT_TRUE(first->isVisible()) << language << ": F10 opens File";
        // An open menu is a popup that takes the input, so it is closed before the others are
        // looked at.
        first->close();
        const auto letters = [](const QList<QAction*>& actions, const QString& menu) {
            QString seen;
            for (QAction* action : actions) {
                if (action->isSeparator())
                    continue;
                // Cuts off the key shown after the tab: in "Rem&ove File(s)\tCtrl+D" only "Rem&ove
                // File(s)" counts, and its letter is o.
                const QString text = action->text().section(u'\t', 0, 0);
                const int mark = text.indexOf(u'&');
                EXPECT_TRUE(mark >= 0 && mark + 1 < text.size()) << menu.toStdString() << ": " << text.toStdString();
                // A failed EXPECT does not stop the test, so the item is skipped here; reading the
                // letter would otherwise go past the end of the text.
                if (mark < 0 || mark + 1 >= text.size())
                    continue;
                // Menu letters work in either case, so A and a would clash and are compared as
                // one.
                const QChar letter = text.at(mark + 1).toLower();
                EXPECT_FALSE(seen.contains(letter)) << menu.toStdString() << ": " << text.toStdString();
                seen += letter;
            }
        };
        letters(frame->menuBar()->actions(), QStringLiteral("the menu bar"));
        for (QMenu* menu : frame->findChildren<QMenu*>()) {
            // The items get their language when the menu is about to show, so the signal has to
            // come before their texts are read. Submenus are among the children found and get it
            // too.
            emit menu->aboutToShow();
            letters(menu->actions(), QString::fromLatin1(language) + u' ' + menu->title());
        }
        frame.reset();
    }
}

// Every item is translated, its status tip too; the looks are named for what they look like.
TEST_F(ViewFixture, MenusAreRenamedInTheStoredLanguage)
{
    struct Case {
        const char* language;
        QStringList captions;
        // Whole lists are compared, so order counts as well as wording. The empty text among the
        // file items is the separator, whose action has none.
        QStringList fileItems;
        QString addTip;
        QStringList looks;
    } cases[] = {
        {"English",
         {QStringLiteral("&File"), QStringLiteral("&View"), QStringLiteral("&Help")},
         {QStringLiteral("&Add File(s)\tCtrl+O"), QStringLiteral("Add &Folder..."), QStringLiteral("Rem&ove File(s)\tCtrl+D"),
          QStringLiteral("&Repair\tCtrl+R"), QString(), QStringLiteral("E&xit\tCtrl+Q")},
         QStringLiteral("Add file(s) to repair"),
         {QStringLiteral("&Classic Gray"), QStringLiteral("&Pale Gray"), QStringLiteral("B&eige"),
          QStringLiteral("Light Blue and &Orange"), QStringLiteral("&Warm Gray"), QStringLiteral("&Tinted")}},
        {"French",
         {QStringLiteral("&Fichier"), QStringLiteral("&Affichage"), QStringLiteral("A&ide")},
         {QStringLiteral("&Ajouter des fichiers\tCtrl+O"), QStringLiteral("Ajouter un &dossier..."),
          QStringLiteral("&Supprimer le(s) fichier(s)\tCtrl+D"), QStringLiteral("&Réparation\tCtrl+R"), QString(),
          QStringLiteral("&Quitter\tCtrl+Q")},
         QStringLiteral("Ajouter des fichiers à réparer"),
         {QStringLiteral("Gris &classique"), QStringLiteral("Gris &pâle"), QStringLiteral("&Beige"),
          QStringLiteral("Bleu clair et &orange"), QStringLiteral("Gris c&haud"), QStringLiteral("&Teintés")}},
        {"German",
         {QStringLiteral("&Datei"), QStringLiteral("&Ansicht"), QStringLiteral("&Hilfe")},
         {QStringLiteral("&Datei(en) hinzufügen\tCtrl+O"), QStringLiteral("&Ordner hinzufügen..."),
          QStringLiteral("Dat&ei(en) entfernen\tCtrl+D"), QStringLiteral("&Reparieren\tCtrl+R"), QString(),
          QStringLiteral("&Beenden\tCtrl+Q")},
         QStringLiteral("Zu reparierende Datei(en) hinzufügen"),
         {QStringLiteral("&Klassisches Grau"), QStringLiteral("B&lassgrau"), QStringLiteral("&Beige"),
          QStringLiteral("Hellblau und &Orange"), QStringLiteral("&Warmes Grau"), QStringLiteral("&Getönt")}},
    };
    for (const Case& c : cases) {
        Open(QString::fromLatin1(c.language));
        QStringList captions;
        for (QAction* caption : frame->menuBar()->actions())
            captions << caption->text();
        EXPECT_EQ(captions, c.captions) << c.language;
        auto* file = frame->findChild<QMenu*>(QStringLiteral("menuFile"));
        for (int opened = 0; opened < 2; ++opened)   // a second opening starts from the English names again
            emit file->aboutToShow();
        QStringList items;
        for (QAction* action : file->actions())
            items << action->text();
        EXPECT_EQ(items, c.fileItems) << c.language;
        EXPECT_EQ(file->actions().front()->statusTip(), c.addTip) << c.language;
        // The looks menu is reached through one of its actions, as the object that action was
        // added to. With no such object, value(0) is null and the assertion below stops the test.
        auto* looks = qobject_cast<QMenu*>(
            frame->findChild<QAction*>(QStringLiteral("look210"))->associatedObjects().value(0));
        ASSERT_NE(looks, nullptr);
        emit looks->aboutToShow();
        QStringList lookNames;
        for (QAction* action : looks->actions())
            lookNames << action->text();
        EXPECT_EQ(lookNames, c.looks) << c.language;
        // The frame goes before the next language is opened, so each turn reads menus built from
        // the start.
        frame.reset();
    }
}

// Relies on no manual being found where the test runs. The message is compared whole, its trailing
// space included.
TEST_F(ViewFixture, HelpSaysSoWhenTheManualIsMissing)
{
    Open();
    frame->ShowHelp();
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Mendarix.chm file not exist, please reinstall software ")});
}

TEST(CDlgCustomMessage, NamesTheFolderOnAClickableLine)
{
    mendarix::BuildCatalog("German");
    CDlgCustomMessage dialog(QStringLiteral("/tmp/out/"));
    // The catalog goes back to English as soon as the dialog exists, so the German text below
    // shows that the dialog took its words when it was made.
    mendarix::BuildCatalog("English");
    auto* text = dialog.findChild<QLabel*>(QStringLiteral("completionText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Der Dateireparaturvorgang ist abgeschlossen. Die reparierte(n) Datei(en) "
                                           "wurden am folgenden Speicherort gespeichert:"));
    EXPECT_EQ(dialog.m_stcFolder->text(), QStringLiteral("/tmp/out/"));
    // The underline and the pointing hand are what tell the user that the folder can be clicked.
    EXPECT_TRUE(dialog.m_stcFolder->font().underline());
    EXPECT_EQ(dialog.m_stcFolder->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mendarix"));
}

}  // namespace
