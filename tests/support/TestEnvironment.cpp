/*
 * TempInstall points the program's install folder and XDG_CONFIG_HOME at a temporary folder and
 * puts both back in its destructor. SeamRecorder installs the platform/ui hooks, which capture
 * this, and clears them again in its destructor, so neither object may be destroyed while code
 * that uses the hooks still runs. WithModalDialog relies on a timer that polls inside the dialog's
 * own event loop.
 */
#include "tests/support/TestEnvironment.h"

#include "platform/ui/Process.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace kvo::test {

TempInstall::TempInstall() {
    // Whether the variable was set is kept apart from its value, so an unset variable is unset
    // again rather than left empty.
    hadXdgConfigHome_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    oldXdgConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    // The config folder is made before XDG_CONFIG_HOME points at it.
    QDir().mkpath(ConfigFolder());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigFolder()));
    ui::SetInstallFolderForTesting(Folder());
}

TempInstall::~TempInstall() {
    ui::SetInstallFolderForTesting(QString());
    if (hadXdgConfigHome_)
        qputenv("XDG_CONFIG_HOME", oldXdgConfigHome_);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString TempInstall::WriteFile(const QString& relative, const QByteArray& bytes) const {
    const QString path = Path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // The path is returned even when the file could not be opened.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

SeamRecorder::SeamRecorder() {
    ui::SetMessageBoxResponder([this](const ui::MessageBoxCall& call) {
        messages.append(call);
        // Each message box takes the oldest queued answer.
        return answers_.isEmpty() ? ui::MsgResult::Ok : answers_.takeFirst();
    });
    ui::SetStartProgramHook([this](const QString& path) {
        startedPrograms.append(path);
        // One flag answers both program starts and web addresses.
        return startSucceeds_;
    });
    ui::SetEndProgramHook([this] { ++endCount; });
    ui::SetOpenWebAddressHook([this](const QString& url) {
        openedAddresses.append(url);
        return startSucceeds_;
    });
}

SeamRecorder::~SeamRecorder() {
    ui::SetMessageBoxResponder({});
    ui::SetStartProgramHook({});
    ui::SetEndProgramHook({});
    ui::SetOpenWebAddressHook({});
}

bool WithModalDialog(const std::function<void()>& open, const std::function<void(QWidget* dialog)>& act) {
    // The dialog's own event loop runs the poll.
    QTimer poll;
    poll.setInterval(10);
    bool appeared = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        // The timer is stopped before act runs, so no further timeout calls act again.
        poll.stop();
        appeared = true;
        act(dialog);
    });
    poll.start();
    // If open returns without a modal dialog ever being visible, appeared stays false and act is
    // never called.
    open();
    return appeared;
}

} // namespace kvo::test
