#pragma once

#include "Updater/WizardPage.h"

#include <QStringList>

class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kvo::inet {
class Inet;
} // namespace kvo::inet

namespace kvo::updater {

// The download page: lists the components of the update plan and, on "立即安装", fetches them one
// after another by FTP into UpdateFiles, then moves on to the install page.
class frmStep3 : public WizardPage {
    Q_OBJECT
public:
    frmStep3();

    void btnSetup_Click();
    void Download(qint16 ComponentKind);
    void FTP_StateChanged(int state);
    void Waiter_Timer();

private:
    void StartNextTransfer();
    // Ends the wizard with one message, which names the file and why it did not arrive.
    void DownloadFailed(const QString& text);
    // Ends the wizard before anything is fetched: without a usable key nothing could be verified.
    void NoPublisherKey();
    // Ends a transfer still running, then removes what the downloads of this run left; the install
    // folder itself is untouched.
    void CleanUp();

    QLabel* Label2;
    QListWidget* List;
    QPushButton* btnSetup;
    QLabel* Label3;
    QLabel* Label4;
    QProgressBar* P;
    inet::Inet* FTP; // null once a failure has ended a running transfer
    QTimer* Waiter;

    qint16 TransferEventCount = 0;
    // Requested transfers waiting for the control, which carries one at a time.
    struct Request {
        QString operation;
        QString remoteFile;
        QString localFile; // its name in UpdateFiles
    };
    QList<Request> waiting_;
    QString current_;
    bool failed_ = false;
};

} // namespace kvo::updater
