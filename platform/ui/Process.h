#pragma once

#include <QString>
#include <functional>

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

// Ends the program at once: no window unload handler runs. Callers return right after it, because a
// test's replacement only records the call.
void EndProgram();
using EndProgramHook = std::function<void()>;
void SetEndProgramHook(EndProgramHook hook);

// Opens a web address in the user's web browser through the system's opener, without a shell.
bool OpenWebAddress(const QString& url);
using OpenWebAddressHook = std::function<bool(const QString& url)>;
void SetOpenWebAddressHook(OpenWebAddressHook hook);

} // namespace kvo::ui
