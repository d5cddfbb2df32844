#pragma once

#include "Updater/UpdateInstaller.h"

#include <QString>

#include <optional>

namespace kvo::updater {

// How the download page and the install page name a file fault that the user can put right where it
// happened: something that stands in the way, or a folder that may not be written. `cause` follows the
// first clause of the message after a comma ("...%1处有一个文件夹挡住了它"); `remedy` is a sentence of its
// own ("请移走这个文件夹后重新运行更新程序.").
struct FaultWords {
    QString cause;
    QString remedy;
};

// None for the faults each page words itself (a full disk, anything else).
std::optional<FaultWords> WordsFor(const FileFault& fault);

} // namespace kvo::updater
