#pragma once

#include "Updater/WizardPage.h"

class QPushButton;

namespace kvo::updater {

// The welcome page, the wizard's startup window.
class frmStep1 : public WizardPage {
    Q_OBJECT
public:
    frmStep1();

    void Command1_Click();

private:
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* Command1;
};

} // namespace kvo::updater
