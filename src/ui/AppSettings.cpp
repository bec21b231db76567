/*
 * Reads and writes single values of one INI file through a short-lived QSettings object made by
 * Open. A setter's object is destroyed at the end of its statement, which writes the change out,
 * so the next getter finds it.
 */
#include "AppSettings.h"

#include <QSettings>

#include "SettingsKeys.h"

namespace app_settings {
namespace {

QSettings Open()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, mendarix::settings::kOrganization,
                     mendarix::settings::kApplication);
}

}  // namespace

QString StoredLanguage()
{
    return Open().value(mendarix::settings::kLanguage, mendarix::settings::kLanguageDefault).toString();
}

void StoreLanguage(const QString& language)
{
    Open().setValue(mendarix::settings::kLanguage, language);
}

int StoredApplicationLook()
{
    // The default stands in only for a missing key; a stored value that is not a number gives 0.
    return Open().value(mendarix::settings::kApplicationLook, mendarix::settings::kApplicationLookDefault).toInt();
}

void StoreApplicationLook(int look)
{
    Open().setValue(mendarix::settings::kApplicationLook, look);
}

QString HomePage()
{
    return Open().value(mendarix::settings::kHomePage, mendarix::settings::kHomePageDefault).toString();
}

QString SalesMail()
{
    return Open().value(mendarix::settings::kSalesMail, mendarix::settings::kSalesMailDefault).toString();
}

QString SupportMail()
{
    return Open().value(mendarix::settings::kSupportMail, mendarix::settings::kSupportMailDefault).toString();
}

}  // namespace app_settings
