// Mendarix: the window.
#include <QApplication>
#include <QSettings>

#include "CMainFrame.h"
#include "JobFolders.h"
#include "Prompts.h"
#include "SettingsKeys.h"
#include "StringCatalog.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, mendarix::settings::kOrganization,
                       mendarix::settings::kApplication);
    const QString language =
        settings.value(mendarix::settings::kLanguage, mendarix::settings::kLanguageDefault).toString();
    mendarix::BuildCatalog(language.toStdString());

    QtPrompts prompts;
    CMainFrame frame(prompts, mendarix::ResolveJobFolders(), language);
    prompts.SetParent(&frame);
    frame.resize(1100, 700);
    frame.show();
    return app.exec();
}
