#pragma once

#include <QString>

namespace kvo {

// Files of the install folder; the update server and the wizard use the same names on every platform.
inline const QString MainExe = QStringLiteral("Main.exe");
inline const QString DataDll = QStringLiteral("Data.dll");
inline const QString UpdaterExe = QStringLiteral("Updater.exe");
inline const QString RestartExe = QStringLiteral("Restart.exe");
inline const QString SkinFolder = QStringLiteral("Skin");
inline const QString UpdateFilesFolder = QStringLiteral("UpdateFiles");
inline const QString DeploymentFile = QStringLiteral("deployment.ini");

// Fixed places on the update hosts.
inline const QString VersionPageFolder = QStringLiteral("/wexdal/Kvo/");
inline const QString FtpUpdateFolder = QStringLiteral("/Quorlen/Update/KVO/");
inline const QString SkinPagePath = QStringLiteral("/entry/5296327/");

// The settings store's application name.
inline const QString SettingsApp = QStringLiteral("kvo");

} // namespace kvo
