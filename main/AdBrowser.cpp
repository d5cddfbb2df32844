/*
 * Loads the advertisement browser from its library through one resolved entry, and sets up Qt
 * WebEngine's process-wide settings; the library path can be overridden, and only tests set it.
 */
#include "main/AdBrowser.h"

#include "platform/ui/Process.h"

#include <QCoreApplication>
#include <QLibrary>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kvo {
namespace {

QString& LibraryOverride() {
    static QString path;
    return path;
}

QString LibraryPath() {
    const QString& override = LibraryOverride();
    return override.isEmpty() ? ui::InstallPath(AdBrowserDll) : override;
}

} // namespace

AdBrowser* LoadAdBrowser(QWidget* parent, AdBrowserEvents* events, QString* error) {
    // The path is the test override when one is set, otherwise the install folder's AdBrowser.dll.
    QLibrary library(LibraryPath());
    const auto create = reinterpret_cast<CreateAdBrowserEntry>(library.resolve(CreateAdBrowserName));
    if (!create) {
        *error = library.errorString();
        return nullptr;
    }
    // When `library` goes out of scope at return, Qt leaves the library loaded, so the returned
    // browser's code stays mapped.
    AdBrowser* browser = create(parent, events);
    if (!browser)
        *error = QStringLiteral("%1 made no browser").arg(library.fileName());
    return browser;
}

void SetAdBrowserLibraryForTesting(const QString& path) {
    LibraryOverride() = path;
}

void PrepareWebEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    DisableSandboxWhenRoot();
}

void DisableSandboxWhenRoot() {
#ifdef Q_OS_UNIX
    if (geteuid() != 0)
        return;
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Matches whole space-separated tokens, so "--foo" becomes "--foo --no-sandbox" and a second
    // call adds nothing.
    if (flags.split(' ').contains("--no-sandbox"))
        return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            flags.isEmpty() ? QByteArray("--no-sandbox") : flags + " --no-sandbox");
#endif
}

} // namespace kvo
