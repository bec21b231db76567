/*
 * Builds one Notify call and queues it on the session bus without waiting for a reply, or returns
 * quietly when no session bus is connected.
 */
#include "ui/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

void NotifyDesktop(const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The 0 for replaces_id makes each call a new notification instead of an update of an earlier
    // one.
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (the server's default)
    notify << QStringLiteral("Mendarix") << 0u << QStringLiteral("mendarix") << QStringLiteral("Mendarix") << body
           << QStringList() << QVariantMap() << -1;
    bus.send(notify);
}
