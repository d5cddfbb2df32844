#pragma once

#include "platform/inet/Inet.h"

#include <QObject>
#include <QString>
#include <array>
#include <optional>

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace kvo {

// What the update tab shows after reading the two version pages: each label text is set only when it
// has a value, and the update button is enabled (caption "马上更新") only when a component is newer.
struct UpdateStatusTexts {
    std::optional<QString> label10; // server version of the main program, or the page error
    std::optional<QString> label11; // server version of the data library, or the page error
    std::optional<QString> label13; // the verdict
    bool updateEnabled = false;
};

// The converter's reading of VerMain.htm and VerData.htm for the update tab. A page that cannot be
// read (no marker, no final digit, a failed fetch) puts the error text into its own label and stops;
// the main program's page is tested first.
UpdateStatusTexts ReadUpdateStatus(const QString& mainPage, const QString& dataPage, int mainVersion,
                                   int dataVersion);

// Tab 4 of the main window ("程序升级"): Main's own and the server's versions, the verdict and the
// update button, and Main's side of the online update: the start-up check and the tab's one fetch.
class UpdateTab : public QObject {
    Q_OBJECT

public:
    // Builds the tab's controls on the given tab page of Panel.
    explicit UpdateTab(QWidget* page);
    ~UpdateTab() override;

    // Fetches VerMain.htm and VerData.htm and returns 0 (nothing newer), 1 (main program newer),
    // 2 (data library newer), 3 (both) or 999 (a page error and nothing newer).
    qint16 CheckForUpdates();

    // The main window's start-up step: runs CheckForUpdates and acts on its result with the start-up
    // messages. Returns true when it has started the update wizard and ended Main; the caller must then
    // return at once.
    bool StartupUpdateCheck();

    // Fetches both pages and fills the server versions, the verdict and the update button.
    void ShowUpdateStatus();

    // Panel's Click: the first tab change after Main started fills the tab; later ones do nothing.
    void Panel_Click(int previousTab);

    // "马上更新": asks, then starts the update wizard and ends Main.
    void Command129_Click();

    qint16 TabClickCount() const { return tabClickCount_; }
    inet::Inet& Net() { return *net_; }

private:
    void CreateControls(QWidget* page);
    // Starts Updater.exe and ends Main; when it cannot be started, tells the user and returns false.
    bool StartUpdaterAndEnd();

    inet::Inet* net_ = nullptr;
    qint16 tabClickCount_ = 0;

    QGroupBox* frame9_ = nullptr;
    QGroupBox* frame10_ = nullptr;
    QGroupBox* frame11_ = nullptr;
    QGroupBox* frame12_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* label4_ = nullptr;
    QLabel* label5_ = nullptr;
    QLabel* label8_ = nullptr;
    QLabel* label9_ = nullptr;
    QLabel* label10_ = nullptr;
    QLabel* label11_ = nullptr;
    QLabel* label12_ = nullptr;
    QLabel* label13_ = nullptr;
    std::array<QLabel*, 3> label14_{}; // a control array: objectName "Label14", property "Index" 0 to 2
    QPushButton* command129_ = nullptr;
};

} // namespace kvo
