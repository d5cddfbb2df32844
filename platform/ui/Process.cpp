#include "platform/ui/Process.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QWidget>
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

// Touched only by the thread of the application's event loop.
bool ending = false;
bool inProgramLoop = false;

[[noreturn]] void EndProcess(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace

QString InstallFolder() {
    if (!InstallFolderOverride().isEmpty())
        return InstallFolderOverride();
    return QCoreApplication::applicationDirPath();
}

QString InstallPath(const QString& fileName) {
    return QDir(InstallFolder()).filePath(fileName);
}

void SetInstallFolderForTesting(const QString& folder) {
    InstallFolderOverride() = folder;
}

bool StartProgram(const QString& path) {
    if (StartHook())
        return StartHook()(path);
    return QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
}

void SetStartProgramHook(StartProgramHook hook) {
    StartHook() = std::move(hook);
}

void EndProgram() {
    if (EndHook()) {
        EndHook()();
        return;
    }
    // Without RunProgram's loop (start-up, or another thread) nobody would finish the end: end here.
    if (!inProgramLoop || QThread::currentThread() != QCoreApplication::instance()->thread())
        EndProcess(0);
    ending = true;
    // Hidden, not closed: closing would run the windows' close and unload handlers.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    // Ends every running loop and makes any later one (a message box's, say) return at once.
    QCoreApplication::exit(0);
}

void SetEndProgramHook(EndProgramHook hook) {
    EndHook() = std::move(hook);
}

bool ProgramEnding() {
    return ending;
}

void RunProgram(std::unique_ptr<QApplication> app) {
    inProgramLoop = true;
    const int code = app->exec();
    inProgramLoop = false;
    app.reset();
    EndProcess(code);
}

bool OpenWebAddress(const QString& url) {
    if (OpenHook())
        return OpenHook()(url);
#ifdef Q_OS_WIN
    return QProcess::startDetached(QStringLiteral("explorer.exe"), {url});
#else
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
#endif
}

void SetOpenWebAddressHook(OpenWebAddressHook hook) {
    OpenHook() = std::move(hook);
}

} // namespace kvo::ui
