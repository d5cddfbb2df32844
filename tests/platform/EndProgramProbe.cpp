// A tiny program that ends through kvo::ui::EndProgram the way the real programs do, and reports on
// its standard output what happened on the way out, for EndProgramTest. The first argument picks where
// the end comes from: "handler" (a window's event handler), "modal" (inside an open message box's loop)
// or "startup" (before the event loop runs).

#include "platform/ui/MessageBox.h"
#include "platform/ui/Process.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void Report(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Its destructor must never run: the process ends without static destructors.
struct StaticWitness {
    ~StaticWitness() { Report("static destructor ran"); }
} staticWitness;

class ProbeWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override {
        Report("close handler ran");
        event->accept();
    }
};

// Reports every window shown once the end has begun: the user must see nothing more.
class ShowWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() && kvo::ui::ProgramEnding())
            Report("window shown after the end");
        return false;
    }
};

void AskAfterTheEnd() {
    const kvo::ui::MsgResult answer = kvo::ui::MsgBox(QStringLiteral("after the end"), kvo::ui::MsgIcon::None,
                                                      kvo::ui::MsgButtons::OkCancel, QStringLiteral("probe"));
    Report(answer == kvo::ui::MsgResult::Cancel ? "box after the end answered cancel"
                                                : "box after the end answered ok");
}

} // namespace

int main(int argc, char* argv[]) {
    const char* mode = argc > 1 ? argv[1] : "";
    auto app = std::make_unique<QApplication>(argc, argv);
    QObject::connect(app.get(), &QObject::destroyed, [] { Report("application destroyed"); });
    ShowWatcher watcher;
    app->installEventFilter(&watcher);

    auto* window = new ProbeWindow; // lives as long as the process, as the programs' windows do
    window->show();

    if (std::strcmp(mode, "startup") == 0) {
        Report("ending at start-up");
        kvo::ui::EndProgram();
        Report("start-up went on after the end");
    } else if (std::strcmp(mode, "handler") == 0) {
        QTimer::singleShot(0, window, [] {
            Report("ending from a handler");
            kvo::ui::EndProgram();
            Report("handler returned");
            AskAfterTheEnd();
        });
    } else if (std::strcmp(mode, "modal") == 0) {
        QTimer::singleShot(0, window, [] {
            // Runs inside the message box's own loop, opened just below.
            QTimer::singleShot(0, [] {
                if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    Report("ending inside a message box");
                kvo::ui::EndProgram();
            });
            kvo::ui::MsgBox(QStringLiteral("open while the program ends"), kvo::ui::MsgIcon::Information,
                            kvo::ui::MsgButtons::Ok, QStringLiteral("probe"));
            Report("message box returned");
            AskAfterTheEnd();
        });
    } else {
        Report("unknown mode");
        return 2;
    }
    kvo::ui::RunProgram(std::move(app));
}
