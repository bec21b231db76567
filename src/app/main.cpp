// Mendarix: the window.
#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include "settings/AppSettings.h"
#include "app/CMainFrame.h"
#include "ui/CMendarixView.h"
#include "app/HandOverListener.h"
#include "jobs/JobFolders.h"
#include "ui/Prompts.h"
#include "app/SingleInstance.h"
#include "jobs/FolderHelpers.h"
#include "localization/StringCatalog.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // PDFs named on the command line (the desktop entry's "Open with") are listed as Add lists them.
    QStringList paths;
    for (const QString& argument : app.arguments().mid(1))
        paths << QString::fromStdString(mendarix::AbsolutePathAsOpened(argument.toStdString()));
    const SingleInstance instance;
    if (!instance.IsFirst()) {
        // With files, the window already open lists them.
        std::vector<std::string> files;
        for (const QString& path : paths)
            files.push_back(path.toStdString());
        const SingleInstance::HandOver handed =
            files.empty() ? SingleInstance::HandOver::NoInstance : SingleInstance::SendFiles(files);
        if (handed == SingleInstance::HandOver::Delivered)
            return 0;
        // Before the catalog exists, so this is always said in English.
        const QString text =
            handed == SingleInstance::HandOver::TooLong
                ? QStringLiteral("The window already open was not given these files: the list is longer than %1 MiB. "
                                 "Add them in smaller groups.")
                      .arg(SingleInstance::kMaxHandOver >> 20)
                : QString::fromStdString(mendarix::TranslateText("Another Instance of Mendarix is running "));
        QMessageBox::information(nullptr, QStringLiteral("Mendarix"), text);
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
    // Files a later start hands over.
    HandOverListener handOver(instance);
    QObject::connect(&handOver, &HandOverListener::filesHandedOver, &frame, &CMainFrame::TakeHandedOverFiles);
    return app.exec();
}
