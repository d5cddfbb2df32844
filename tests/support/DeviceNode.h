#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kvo::test {

// A character device made by a test in a folder of its own, never a device of the system. It carries
// the numbers of the null device, so a program that opens it anyway harms nothing; what a test looks
// for is whether it is still there, as it was. Making one takes a right that root in a user namespace
// lacks: false, with errno set (EPERM), where it is not given.
inline bool MakeDeviceNode(const QString& path) {
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

// What stands at a path, the last part not followed: its kind and, for a device, its numbers.
struct NodeState {
    mode_t kind = 0;
    dev_t numbers = 0;
    bool operator==(const NodeState&) const = default;
};

inline NodeState NodeStateAt(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_mode & S_IFMT, S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? info.st_rdev : 0};
}

} // namespace kvo::test
