#pragma once

#include "Updater/WizardPage.h"

class QProgressBar;
class QTimer;

namespace kvo::inet {
class Inet;
}

namespace kvo::updater {

// The server check: 200 ms after it loads it reads the three version pages, makes the update plan
// and moves on to the download page, or tells the user there is nothing to update and ends.
class frmStep2 : public WizardPage {
    Q_OBJECT
public:
    frmStep2();

    void Timer1_Timer();
    void NetStep1();
    void NetStep2();
    // False when it found nothing to update and has ended the wizard.
    bool NetStep3();

    QString VerMainPage;
    QString VerDataPage;
    QString VerUpdrPage;

private:
    QLabel* State;
    QProgressBar* P;
    inet::Inet* Net;
    QTimer* Timer1;
};

} // namespace kvo::updater
