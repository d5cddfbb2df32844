#pragma once

#include <QString>

namespace kvo::settings {

// Reads a per-user string setting; an absent key, or a store that cannot be read, reads as "".
QString GetSetting(const QString& app, const QString& section, const QString& key);

// Writes a per-user string setting; returns false when the store could not be written.
bool SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);

// The file that holds an application's settings: $XDG_CONFIG_HOME (or ~/.config)/kvo-settings/<app>.ini,
// looked up at each call so that every test can point XDG_CONFIG_HOME at a folder of its own.
QString SettingsFilePath(const QString& app);

} // namespace kvo::settings
