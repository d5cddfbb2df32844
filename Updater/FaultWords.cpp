#include "Updater/FaultWords.h"

namespace kvo::updater {

std::optional<FaultWords> WordsFor(const FileFault& fault) {
    switch (fault.cause) {
    case FileFault::InTheWay: {
        const bool folder = fault.kind == files::EntryKind::Folder;
        return FaultWords{
            QStringLiteral("%1处有一个%2挡住了它")
                .arg(fault.path, folder ? QStringLiteral("文件夹") : QStringLiteral("无法删除的对象")),
            QStringLiteral("请移走这个%1后重新运行更新程序.")
                .arg(folder ? QStringLiteral("文件夹") : QStringLiteral("对象"))};
    }
    case FileFault::NoPermission:
        // The rights are missing for this user, or for everyone on a read-only file system: either way
        // they are to be had for the folder, not for a file in it.
        return FaultWords{QStringLiteral("没有写入文件夹%1的权限").arg(fault.path),
                          QStringLiteral("请取得这个文件夹的写入权限后重新运行更新程序.")};
    default:
        return std::nullopt;
    }
}

} // namespace kvo::updater
