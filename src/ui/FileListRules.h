#pragma once

#include <QString>

// "12 KB": the size in KiB, a remainder above 512 bytes rounding up (exactly
// 512 rounds down); anything but a regular file shows 0 KB.
QString FormatFileSize(const QString& path);

// A path from the network: it begins with "//" or lies on a network file
// system (NFS, SMB/CIFS, SSHFS and other FUSE mounts, AFS, Ceph...).
bool IsNetworkPath(const QString& path);

// Doubled slashes made single ("a//b" -> "a/b").
QString CollapseDoubleSlashes(QString path);
