#pragma once

#include <QString>

// The per-user settings file ($XDG_CONFIG_HOME/Mendarix/Mendarix.conf), read
// afresh at every call so that a value stored during a run is seen at once.
namespace app_settings {

QString StoredLanguage();                    // "English" when missing
void StoreLanguage(const QString& language);
int StoredApplicationLook();                 // 215 when missing
void StoreApplicationLook(int look);
QString HomePage();
QString SalesMail();
QString SupportMail();

}  // namespace app_settings
