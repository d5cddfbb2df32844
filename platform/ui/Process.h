#pragma once

#include <QString>
#include <functional>
#include <memory>

class QApplication;

namespace kvo::ui {

// The folder of the running program, where its sibling programs, Skin and UpdateFiles live.
QString InstallFolder();
// Path of a file in the install folder.
QString InstallPath(const QString& fileName);
// Tests run against a temporary install folder; an empty path restores the program's own folder.
void SetInstallFolderForTesting(const QString& folder);

// Starts a program with no arguments in a normal window; does not wait. Returns whether it started.
bool StartProgram(const QString& path);
using StartProgramHook = std::function<bool(const QString& path)>;
void SetStartProgramHook(StartProgramHook hook);

// Ends the program at once: every window disappears, no window unload handler runs and no further
// message box is shown. Callers return right after it, because a test's replacement only records the
// call. Inside RunProgram's event loop the process ends once that loop has unwound (all nested loops,
// such as an open message box, return at once); anywhere else it ends here.
void EndProgram();
using EndProgramHook = std::function<void()>;
void SetEndProgramHook(EndProgramHook hook);
// Whether EndProgram has begun the end, so that nothing more is shown to the user.
bool ProgramEnding();

// main()'s last step: runs the application's event loop until the program ends, then destroys the
// application, which hands the clipboard's contents to the desktop's clipboard manager (X11), so that
// copied text survives the program. The process ends with the loop's exit code right after, running no
// window destructor and no static destructor: windows held in statics would outlive the application.
[[noreturn]] void RunProgram(std::unique_ptr<QApplication> app);

// Opens a web address in the user's web browser through the system's opener, without a shell.
bool OpenWebAddress(const QString& url);
using OpenWebAddressHook = std::function<bool(const QString& url)>;
void SetOpenWebAddressHook(OpenWebAddressHook hook);

} // namespace kvo::ui
