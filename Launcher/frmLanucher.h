#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace kvo::launcher {

// The restart launcher's only window: two seconds after it opens it gives the staged new wizard the
// name Updater.exe, tells the user and ends the program.
class frmLanucher : public QWidget {
    Q_OBJECT
public:
    explicit frmLanucher(QWidget* parent = nullptr);

    void Timer1_Timer();

private:
    QLabel* Label1;
    QTimer* Timer1;
};

} // namespace kvo::launcher
