#include "platform/settings/Settings.h"

#include <QDir>
#include <QSettings>

namespace kvo::settings {
namespace {

QString ConfigFolder() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir::home().filePath(QStringLiteral(".config"));
}

QString KeyPath(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
}

} // namespace

QString SettingsFilePath(const QString& app) {
    return QDir(ConfigFolder()).filePath(QStringLiteral("kvo-settings/") + app + QStringLiteral(".ini"));
}

QString GetSetting(const QString& app, const QString& section, const QString& key) {
    QSettings store(SettingsFilePath(app), QSettings::IniFormat);
    const QVariant value = store.value(KeyPath(section, key));
    // A value written by hand with commas reads back as a list; join it the way it was written.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

bool SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value) {
    QSettings store(SettingsFilePath(app), QSettings::IniFormat);
    store.setValue(KeyPath(section, key), value);
    store.sync();
    return store.status() == QSettings::NoError;
}

} // namespace kvo::settings
