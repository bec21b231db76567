#pragma once

#include <QObject>
#include <QStringList>
#include <chrono>
#include <map>
#include <memory>

#include "app/SingleInstance.h"

class QSocketNotifier;
class QTimer;

// Listens for the files later starts hand over, on the window's thread but
// never blocking it: every connection is read as its bytes arrive, and one
// that has not finished its message within the deadline is dropped (a sender
// trickling a byte a second costs nothing). Only regular files are passed on:
// a FIFO or a device named in a hand-over is never opened.
class HandOverListener : public QObject {
    Q_OBJECT
public:
    explicit HandOverListener(const SingleInstance& instance,
                              std::chrono::milliseconds deadline = std::chrono::seconds(10), QObject* parent = nullptr);
    ~HandOverListener() override;

    // Connections being read.
    std::size_t OpenConnections() const { return m_connections.size(); }

signals:
    // A later start handed these files over (possibly none: it only wanted the window in front).
    void filesHandedOver(const QStringList& files);

private:
    struct Connection;
    void AcceptWaiting();
    void ReadFrom(int fd);
    void Drop(int fd);

    const SingleInstance& m_instance;
    std::chrono::milliseconds m_deadline;
    QSocketNotifier* m_listening = nullptr;
    std::map<int, std::unique_ptr<Connection>> m_connections;
};
