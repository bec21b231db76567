/*
 * Reads and writes single values of the settings file through a QSettings object that each call
 * opens and lets go at its end, so no state is held here between calls. A missing key falls back
 * to a default; limits and the worker count also pass a check for number and sign.
 */
#include "settings/AppSettings.h"

#include "base/Cores.h"

#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <unistd.h>

#include "localization/SettingsKeys.h"

namespace app_settings {
namespace {

QSettings Open()
{
    return QSettings(SettingsFilePath(), QSettings::IniFormat);
}

// 0 passes, as it turns a limit off; text that is no number, or a negative number, gives the
// fallback.
int NonNegative(const QSettings& settings, const char* key, int fallback)
{
    bool ok = false;
    const int value = settings.value(key, fallback).toInt(&ok);
    return ok && value >= 0 ? value : fallback;
}

}  // namespace

QString SettingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
           mendarix::settings::kOrganization + "/" + mendarix::settings::kApplication + ".conf";
}

mendarix::ToolLimits StoredToolLimits()
{
    namespace keys = mendarix::settings;
    const QSettings settings = Open();
    mendarix::ToolLimits limits;
    // limits already holds the ToolLimits defaults, so each field serves as its own fallback.
    limits.wallSeconds = NonNegative(settings, keys::kToolTimeout, limits.wallSeconds);
    limits.pageSeconds = NonNegative(settings, keys::kPageTimeout, limits.pageSeconds);
    limits.fileSeconds = NonNegative(settings, keys::kFileTimeout, limits.fileSeconds);
    const int mib = NonNegative(settings, keys::kToolMemoryMiB, static_cast<int>(limits.addressSpaceBytes >> 20));
    // Widened before the shift: 4096 MiB is 4294967296 bytes, more than 32 bits hold.
    limits.addressSpaceBytes = static_cast<std::uint64_t>(mib) << 20;
    return limits;
}

int StoredWorkers()
{
    // Missing, negative or unreadable values become 0 here, so they too lead to the usable cores.
    const int workers = NonNegative(Open(), mendarix::settings::kWorkers, 0);
    return workers > 0 ? workers : mendarix::UsableCores();
}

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
    return Open().value(mendarix::settings::kApplicationLook, mendarix::settings::kApplicationLookDefault).toInt();
}

void StoreApplicationLook(int look)
{
    Open().setValue(mendarix::settings::kApplicationLook, look);
}

QString StoredLastDestination()
{
    // Without a default, a missing key gives an invalid QVariant, whose text is empty.
    return Open().value(mendarix::settings::kLastDestination).toString();
}

void StoreLastDestination(const QString& folder)
{
    Open().setValue(mendarix::settings::kLastDestination, folder);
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
