// Mendarix: the window.
#include <QApplication>
#include <QMessageBox>

#include "AppSettings.h"
#include "CMainFrame.h"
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
    mendarix::BuildCatalog(app_settings::StoredLanguage().toStdString());

    QtPrompts prompts;
    CMainFrame frame(prompts, mendarix::ResolveJobFolders());
    prompts.SetParent(&frame);
    frame.showMaximized();
    return app.exec();
}
