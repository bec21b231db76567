#pragma once

#include <QString>

// Shows "Mendarix" with body as a desktop notification, through the freedesktop
// org.freedesktop.Notifications service on the session bus. Never waits for
// the service; without a session bus or a service nothing happens.
void NotifyDesktop(const QString& body);
