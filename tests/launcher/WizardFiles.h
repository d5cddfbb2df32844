#pragma once
// The wizard's files in a temporary install folder, with their bytes and modes.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace kvo::test {

// The bytes of a file, or "<missing>".
inline QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The permission bits of the entry itself (a link's own), or -1 when nothing stands there.
inline int ModeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Writes a file with exactly the given mode; false when it cannot be made so.
inline bool WriteProgram(const QString& path, const QByteArray& bytes, mode_t mode) {
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return false;
    }
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0 && ModeOf(path) == int(mode);
}

} // namespace kvo::test
