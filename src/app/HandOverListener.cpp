/*
 * Receives file paths sent by other starts of the program and passes them on as a signal. The
 * listening notifier leads to AcceptWaiting, which gives each peer an inbox, a read notifier and a
 * deadline. ReadFrom collects and answers the message, and Drop ends the connection on completion,
 * failure, timeout or destruction.
 */
#include "app/HandOverListener.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

struct HandOverListener::Connection {
    SingleInstance::Inbox inbox;
    QSocketNotifier* notifier = nullptr;   // children of the listener
    QTimer* deadline = nullptr;
};

namespace {

// stat follows symbolic links, so a link to a file counts; folders and missing paths do not.
bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

HandOverListener::HandOverListener(const SingleInstance& instance, std::chrono::milliseconds deadline,
                                   QObject* parent)
    : QObject(parent), m_instance(instance), m_deadline(deadline)
{
    if (instance.Descriptor() < 0)
        return;
    m_listening = new QSocketNotifier(instance.Descriptor(), QSocketNotifier::Read, this);
    connect(m_listening, &QSocketNotifier::activated, this, &HandOverListener::AcceptWaiting);
}

HandOverListener::~HandOverListener()
{
    // Drop erases the entry it is given, so the loop comes to an end.
    while (!m_connections.empty())
        Drop(m_connections.begin()->first);
}

void HandOverListener::AcceptWaiting()
{
    // One activation can stand for several waiting peers, so they are accepted until a negative
    // number comes back.
    for (int fd = m_instance.AcceptPeer(); fd >= 0; fd = m_instance.AcceptPeer()) {
        auto connection = std::make_unique<Connection>();
        connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection->notifier, &QSocketNotifier::activated, this, [this, fd] { ReadFrom(fd); });
        connection->deadline = new QTimer(this);
        connection->deadline->setSingleShot(true);
        connect(connection->deadline, &QTimer::timeout, this, [this, fd] { Drop(fd); });
        // Reads do not restart the timer: the limit covers the whole message.
        connection->deadline->start(m_deadline);
        m_connections[fd] = std::move(connection);
    }
}

void HandOverListener::ReadFrom(int fd)
{
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    SingleInstance::Inbox& inbox = found->second->inbox;
    const SingleInstance::Inbox::State state = inbox.Read(fd);
    if (state == SingleInstance::Inbox::State::Waiting)
        return;
    SingleInstance::Inbox::Answer(fd, state);
    QStringList files;
    if (state == SingleInstance::Inbox::State::Complete)
        for (const std::string& path : inbox.Paths())
            if (IsRegularFile(path))
                files << QFile::decodeName(path.c_str());
    // Noted before Drop, which destroys the inbox. A complete message without regular files still
    // emits, with an empty list.
    const bool complete = state == SingleInstance::Inbox::State::Complete;
    Drop(fd);
    if (complete)
        emit filesHandedOver(files);
}

void HandOverListener::Drop(int fd)
{
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    // Either may be the sender of the signal being handled: deleted later.
    found->second->notifier->setEnabled(false);
    found->second->notifier->deleteLater();
    found->second->deadline->stop();
    found->second->deadline->deleteLater();
    m_connections.erase(found);
    ::close(fd);
}
