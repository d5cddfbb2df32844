#pragma once

#include <QString>

namespace kvo::settings {

// The per-user settings store: one INI file for each application, in the form QSettings reads and
// writes (see IniText.h), so the stores of earlier versions read as they were written.

// Reads a per-user string setting; an absent key reads as "". So does every key of a store that cannot
// be read: a pipe, a device or a folder under the file's name (never waited on, nor opened), a read
// error, or a file far larger than any store; the callers' defaults follow.
QString GetSetting(const QString& app, const QString& section, const QString& key);

// Writes a per-user string setting, keeping the file's other sections and keys and its mode, and makes
// the store's folder when it is missing. The file is made whole beside the old one and renamed over it
// (files::NewFile); a link under the file's name is written where it leads and stays a link. Returns
// false, and replaces nothing, when anything but a regular file stands where the store is to be
// written (a pipe, a device, a folder), when the store there cannot be read, or when the write fails.
bool SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);

// The file that holds an application's settings: $XDG_CONFIG_HOME (or ~/.config)/kvo-settings/<app>.ini,
// looked up at each call so that every test can point XDG_CONFIG_HOME at a folder of its own.
QString SettingsFilePath(const QString& app);

} // namespace kvo::settings
