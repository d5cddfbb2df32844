#include "shared/Deployment.h"

#include "platform/ui/Process.h"
#include "shared/FileNames.h"

#include <QDir>
#include <QSettings>

namespace kvo {
namespace {

QString ReadKey(const QSettings& ini, const QString& key) {
    const QVariant value = ini.value(key);
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString().trimmed();
}

} // namespace

Deployment Deployment::Load(const QString& installFolder) {
    const QString folder = installFolder.isEmpty() ? ui::InstallFolder() : installFolder;
    const QSettings ini(QDir(folder).filePath(DeploymentFile), QSettings::IniFormat);
    Deployment d;
    d.webHost = ReadKey(ini, QStringLiteral("update/web_host"));
    d.ftpHost = ReadKey(ini, QStringLiteral("update/ftp_host"));
    d.ftpUser = ReadKey(ini, QStringLiteral("update/ftp_user"));
    d.ftpPassword = ReadKey(ini, QStringLiteral("update/ftp_password"));
    d.publisherKey = ReadKey(ini, QStringLiteral("update/publisher_key"));
    d.skinDownloadHost = ReadKey(ini, QStringLiteral("skin/download_host"));
    return d;
}

QString Deployment::VersionPageUrl(const QString& pageName) const {
    if (webHost.isEmpty())
        return {};
    return QStringLiteral("http://") + webHost + VersionPageFolder + pageName;
}

} // namespace kvo
