#include "ui/FileListRules.h"

#include <QFile>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace {

// Magic numbers of network file systems, as statfs reports them.
constexpr long kNetworkFileSystems[] = {
    0x6969,       // NFS
    0x517B,       // SMB
    0xFE534D42,   // SMB2
    0xFF534D42,   // CIFS
    0x65735546,   // FUSE (sshfs and friends)
    0x5346414F,   // AFS
    0x00C36400,   // Ceph
    0x01021997,   // 9p
};

}  // namespace

QString FormatFileSize(const QString& path)
{
    // By stat, never by opening: opening a FIFO would wait for a writer for good.
    struct stat info {};
    const qint64 length =
        ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
    qint64 kib = length / 1024;
    if (length % 1024 > 512)
        ++kib;
    return QString::number(kib) + QStringLiteral(" KB");
}

bool IsNetworkPath(const QString& path)
{
    if (path.startsWith(QStringLiteral("//")))
        return true;
    struct statfs info {};
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    for (long type : kNetworkFileSystems)
        if (static_cast<long>(static_cast<unsigned int>(info.f_type)) == type)
            return true;
    return false;
}

QString CollapseDoubleSlashes(QString path)
{
    while (path.contains(QStringLiteral("//")))
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
    return path;
}
