#pragma once

#include <QString>

class QUrl;
class QWebEngineView;
class QWidget;

namespace kvo {

class AdBrowserPage;

// The library of the install folder that holds the advertisement window's browser control. Qt WebEngine
// lives only there: a start of Main that shows no advertisement never loads it.
inline const QString AdBrowserDll = QStringLiteral("AdBrowser.dll");

// What the advertisement window hears from its browser control: every navigation the browser begins
// (each frame of a page counted on its own, none refused) and every document or frame that has finished
// loading.
class AdBrowserEvents {
public:
    virtual void BeforeNavigate2() = 0;
    virtual void DocumentComplete() = 0;

protected:
    ~AdBrowserEvents() = default;
};

// The browser control, made by AdBrowser.dll. Its widget is a child of the window it was made for and
// owns this object: both go away with the window.
class AdBrowser {
public:
    virtual QWidget* Control() = 0;
    virtual void Navigate(const QUrl& address) = 0;

    // The web engine's view and page behind the control, for tests that drive the page.
    virtual QWebEngineView* View() = 0;
    virtual AdBrowserPage* Page() = 0;

protected:
    ~AdBrowser() = default;
};

// The library's entry: makes the control as a child of `parent`, reporting to `events`, which must
// outlive it. The name carries the version of these interfaces, since the online update replaces
// Main.exe but not AdBrowser.dll: a Main built against other interfaces finds no entry and shows no
// browser instead of calling into a library that does not match.
using CreateAdBrowserEntry = AdBrowser* (*)(QWidget* parent, AdBrowserEvents* events);
inline constexpr char CreateAdBrowserName[] = "KvoCreateAdBrowser1";

// Loads AdBrowser.dll from the install folder and makes its control; null when the library cannot be
// loaded or lacks the entry, with the reason in `error`. The library stays loaded for the rest of the
// run, as the web engine cannot be unloaded.
AdBrowser* LoadAdBrowser(QWidget* parent, AdBrowserEvents* events, QString* error);

// Tests load the library of the build instead of one in their temporary install folder; an empty path
// restores the install folder's.
void SetAdBrowserLibraryForTesting(const QString& path);

// Qt WebEngine's set-up, which must come before the QApplication exists: the browser shares OpenGL
// contexts with the widgets, and Chromium's sandbox is off when the program runs as root, where
// Chromium refuses to start with it. Main calls it only at a start that shows the advertisement, since
// the shared context alone costs every start time and memory; tests of the browser call it in main().
void PrepareWebEngine();

// The sandbox part of PrepareWebEngine alone. Chromium reads its flags when the first browser is
// created, so this also works after the QApplication exists; it is idempotent.
void DisableSandboxWhenRoot();

} // namespace kvo
