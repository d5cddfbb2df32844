#pragma once

#include "platform/ui/MessageBox.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

class QWidget;

namespace kvo::test {

// A temporary install folder with a settings store of its own: the programs' install folder points at
// it and XDG_CONFIG_HOME at its "config" subfolder until the object goes away.
class TempInstall {
public:
    TempInstall();
    ~TempInstall();
    TempInstall(const TempInstall&) = delete;
    TempInstall& operator=(const TempInstall&) = delete;

    QString Folder() const { return dir_.path(); }
    QString Path(const QString& relative) const { return dir_.filePath(relative); }
    QString ConfigFolder() const { return dir_.filePath(QStringLiteral("config")); }
    bool IsValid() const { return dir_.isValid(); }

    // Writes a file (creating its folders) and returns its path.
    QString WriteFile(const QString& relative, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
    QByteArray oldXdgConfigHome_;
    bool hadXdgConfigHome_ = false;
};

// Observes the seams of platform/ui: every message box is recorded and answered from a queue of
// answers (OK when the queue is empty); program starts and ends are recorded instead of happening.
class SeamRecorder {
public:
    SeamRecorder();
    ~SeamRecorder();
    SeamRecorder(const SeamRecorder&) = delete;
    SeamRecorder& operator=(const SeamRecorder&) = delete;

    void AnswerNext(ui::MsgResult answer) { answers_.append(answer); }
    void SetStartSucceeds(bool succeeds) { startSucceeds_ = succeeds; }

    QList<ui::MessageBoxCall> messages;
    QStringList startedPrograms;
    QStringList openedAddresses;
    int endCount = 0;

private:
    QList<ui::MsgResult> answers_;
    bool startSucceeds_ = true;
};

// Runs `open`, which shows a real modal dialog and returns when it closes; once the dialog is on the
// screen, `act` gets it and must close it. Returns whether a dialog appeared.
bool WithModalDialog(const std::function<void()>& open, const std::function<void(QWidget* dialog)>& act);

} // namespace kvo::test
