#include "platform/ui/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

namespace kvo::ui {
namespace {

QString& InstallFolderOverride() {
    static QString folder;
    return folder;
}
StartProgramHook& StartHook() {
    static StartProgramHook hook;
    return hook;
}
EndProgramHook& EndHook() {
    static EndProgramHook hook;
    return hook;
}
OpenWebAddressHook& OpenHook() {
    static OpenWebAddressHook hook;
    return hook;
}

} // namespace

QString InstallFolder() {
    if (!InstallFolderOverride().isEmpty())
        return InstallFolderOverride();
    return QCoreApplication::applicationDirPath();
}

QString InstallPath(const QString& fileName) { return QDir(InstallFolder()).filePath(fileName); }

void SetInstallFolderForTesting(const QString& folder) { InstallFolderOverride() = folder; }

bool StartProgram(const QString& path) {
    if (StartHook())
        return StartHook()(path);
    return QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
}

void SetStartProgramHook(StartProgramHook hook) { StartHook() = std::move(hook); }

void EndProgram() {
    if (EndHook()) {
        EndHook()();
        return;
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

void SetEndProgramHook(EndProgramHook hook) { EndHook() = std::move(hook); }

bool OpenWebAddress(const QString& url) {
    if (OpenHook())
        return OpenHook()(url);
#ifdef Q_OS_WIN
    return QProcess::startDetached(QStringLiteral("explorer.exe"), {url});
#else
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
#endif
}

void SetOpenWebAddressHook(OpenWebAddressHook hook) { OpenHook() = std::move(hook); }

} // namespace kvo::ui
