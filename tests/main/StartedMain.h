#pragma once

#include "main/frmMain.h"
#include "main/modADisplay.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>

namespace kvo::test {

// Main started as a user starts it, in a temporary install folder with its own settings store and with
// the seams recorded; the advertisement gate draws "no advertisement". No update host is configured, so
// the start-up check reports its error message, which is dropped after the start.
class StartedMain {
public:
    // `beforeStart` prepares the install folder and the settings store before Main starts.
    explicit StartedMain(const std::function<void()>& beforeStart = {}) {
        if (beforeStart)
            beforeStart();
        SetAdDrawForTesting([] { return 0.5f; });
        window.reset(frmMain::Start());
        startupMessages = seams.messages;
        seams.messages.clear();
    }
    ~StartedMain() {
        window.reset();
        SetAdDrawForTesting({});
    }

    template <class T> T* Find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    // Focus moves between controls only in the active window.
    bool Activate() {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    TempInstall install;
    SeamRecorder seams;
    std::unique_ptr<frmMain> window;
    QList<ui::MessageBoxCall> startupMessages;
};

} // namespace kvo::test
