#pragma once

#include <QString>

#include "base/ToolLimits.h"

// The per-user settings file ($XDG_CONFIG_HOME/Mendarix/Mendarix.conf), read
// afresh at every call so that a value stored during a run is seen at once.
namespace app_settings {

QString StoredLanguage();                    // "English" when missing
void StoreLanguage(const QString& language);
int StoredApplicationLook();                 // 215 when missing
void StoreApplicationLook(int look);
// The destination the last run chose; empty when none was chosen yet.
QString StoredLastDestination();
void StoreLastDestination(const QString& folder);
QString HomePage();
QString SalesMail();
QString SupportMail();
// The sibling tools' limits: Tools/TimeoutSeconds (600), Tools/FileTimeoutSeconds
// (900, all tool runs of one file), Tools/PageTimeoutSeconds (20),
// Tools/MemoryLimitMiB (4096, shared out among the workers); 0 turns a limit off.
mendarix::ToolLimits StoredToolLimits();
// Files the window works on at once: Jobs/Workers, else (0 or missing) the
// online cores, as the command line's --jobs.
int StoredWorkers();
// The path of the settings file.
QString SettingsFilePath();

}  // namespace app_settings
