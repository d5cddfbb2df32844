#pragma once

#include "Updater/UpdateInstaller.h"
#include "Updater/WizardPage.h"

class QCheckBox;
class QPushButton;

namespace kvo::updater {

// The install and finish page: loading it verifies and installs the downloads; "完成" starts the
// converter again (when ticked) and the restart launcher (when the wizard itself was updated).
class frmStep4 : public WizardPage {
    Q_OBJECT
public:
    frmStep4();

    void InstallUpdates();
    bool InstallMainProgram();
    bool InstallDataLibrary();
    bool StageUpdater();
    void StartRestartLauncher();
    void Command1_Click();

    // Whether the load installed the update; otherwise the user has been told and the wizard ended.
    bool Installed() const { return installed_; }

private:
    void VerificationFailed();
    void InstallFailed(const Component& component);

    QLabel* Label2;
    QCheckBox* Check1;
    QPushButton* Command1;

    UpdateInstaller installer_;
    bool installed_ = false;
    bool updaterStaged_ = false;
    // The program files of the install folder that are already new, in install order.
    QStringList alreadyNew_;
};

} // namespace kvo::updater
