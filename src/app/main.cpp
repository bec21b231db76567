// Mendarix: the window.
#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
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
    // Before the catalog exists, so this is always said in English.
    const SingleInstance instance;
    if (!instance.IsFirst()) {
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
    // PDFs named on the command line (the desktop entry's "Open with") are listed as Add lists them.
    QStringList paths;
    for (const QString& argument : app.arguments().mid(1))
        paths << QFileInfo(argument).absoluteFilePath();
    if (!paths.isEmpty())
        frame.View()->AddFiles(paths);
    return app.exec();
}
