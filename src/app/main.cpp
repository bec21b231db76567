// Mendarix: the window.
#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTranslator>

#include "AppSettings.h"
#include "CMainFrame.h"
#include "CMendarixView.h"
#include "JobFolders.h"
#include "Prompts.h"
#include "SingleInstance.h"
#include "StringCatalog.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // PDFs named on the command line (the desktop entry's "Open with") are listed as Add lists them.
    QStringList paths;
    for (const QString& argument : app.arguments().mid(1))
        paths << QFileInfo(argument).absoluteFilePath();
    const SingleInstance instance;
    if (!instance.IsFirst()) {
        // With files, the window already open lists them.
        std::vector<std::string> files;
        for (const QString& path : paths)
            files.push_back(path.toStdString());
        if (!files.empty() && SingleInstance::SendFiles(files))
            return 0;
        // Before the catalog exists, so this is always said in English.
        QMessageBox::information(nullptr, QStringLiteral("Mendarix"),
                                 QString::fromStdString(mendarix::TranslateText("Another Instance of Mendarix is running ")));
        return 1;
    }
    const QString language = app_settings::StoredLanguage();
    mendarix::BuildCatalog(language.toStdString());
    // Qt's own texts (the Yes and No of questions, the file dialogs) in the same language.
    QTranslator qtTexts;
    const QString code = language == QLatin1String("French")   ? QStringLiteral("fr")
                         : language == QLatin1String("German") ? QStringLiteral("de")
                                                                : QString();
    if (!code.isEmpty() && qtTexts.load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);

    QtPrompts prompts;
    CMainFrame frame(prompts, mendarix::ResolveJobFolders());
    prompts.SetParent(&frame);
    frame.showMaximized();
    if (!paths.isEmpty())
        frame.View()->AddFiles(paths);
    // Files a later start hands over: listed when the file page shows, and the window comes to the front.
    QSocketNotifier handOver(instance.Descriptor(), QSocketNotifier::Read);
    QObject::connect(&handOver, &QSocketNotifier::activated, &frame, [&] {
        const auto files = instance.ReceiveFiles();
        if (!files)
            return;
        QStringList given;
        for (const std::string& file : *files)
            given << QString::fromStdString(file);
        if (frame.View()->m_nPage == 0 && !given.isEmpty())
            frame.View()->AddFiles(given);
        frame.raise();
        frame.activateWindow();
    });
    return app.exec();
}
