// Main's side of the online update, driven through the real main window against a real HTTP server on
// a loopback address: the start-up check's result codes and messages, the update tab's texts, the one
// fetch of the first tab change, and the update button.
#include "main/UpdateTab.h"
#include "main/SSTab.h"
#include "main/frmMain.h"
#include "main/modADisplay.h"
#include "main/modVerConfig.h"
#include "platform/ui/MessageBox.h"
#include "shared/FileNames.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kvo;

namespace {

// Label10 and Label11 show this until their page is read, and keep it when the fetch stops before
// reaching them.
const QString Fetching = QStringLiteral("正在获取中");
// Label13 shows this until both pages give a result.
const QString Querying = QStringLiteral("正在查询中");
// Shown on the label of the page that could not be read.
const QString PageError = QStringLiteral("出现错误,无法连接更新服务器!");
// Command129's caption while it is disabled; UpdateNow is its caption once an update is needed.
const QString NoUpdate = QStringLiteral("不需要更新");
const QString UpdateNow = QStringLiteral("马上更新");
// Our own message, in the program's one punctuation style: ASCII comma and full stop.
const QString CannotStartUpdater =
    QStringLiteral("无法启动更新程序Updater.exe,请确认它在本软件的安装文件夹中.");
// A null QByteArray, unlike QByteArray(""), which Publish writes as an empty file.
const QByteArray Absent; // a null page is not published: the host answers 404

} // namespace

class UpdateTabTest : public QObject {
    Q_OBJECT

private slots:
    // The server lives for the whole run; if it fails to start, the run fails here with the
    // server's error.
    void initTestCase();
    void cleanupTestCase();
    // Each case gets its own install folder, seam recorder and deployment file.
    void init();
    void cleanup();

    void tabFourShowsItsDesignTexts();

    void checkForUpdatesReturnsTheResultCode_data();
    void checkForUpdatesReturnsTheResultCode();
    void checkForUpdatesWithoutAReachableHostIs999_data();
    void checkForUpdatesWithoutAReachableHostIs999();

    void startupCheckActsOnTheResultCode_data();
    void startupCheckActsOnTheResultCode();
    void startupCheckKeepsMainWhenTheWizardCannotStart();
    void formLoadEndsMainWithoutShowingTheWindow();

    void firstTabChangeFillsTheTab_data();
    void firstTabChangeFillsTheTab();
    void onlyTheFirstTabChangeFetches_data();
    void onlyTheFirstTabChangeFetches();
    void tabClickCountStopsAtItsTop();

    void command129CancelChangesNothing();
    void command129OkStartsTheWizardAndEndsMain();
    void command129TellsWhenTheWizardCannotStart();

private:
    // Writes both version pages for the next fetch; a null page is removed instead of written.
    void Publish(const QByteArray& mainPage, const QByteArray& dataPage);
    // Rewrites the deployment file so that its web_host names the given host.
    void UseWebHost(const QString& host);
    // The tab inside the real main window, or alone on a tab control of its own (quicker, for the
    // tables of cases), connected to the tab control's Click as the main window connects it.
    void OpenMainWindow();
    // The pages are named 0 to 4 and the tab sits on page 4, as in the main window.
    void OpenBareTab();
    // Returns "<no …>" text for a missing label, so a comparison fails with the label's name
    // instead of dereferencing null.
    QString Text(const char* name) const;
    QPushButton* Command129() const;
    void MakeMainNewerAndFillTheTab();

    // Replaced in each init, so no case sees another case's install or recorded seams.
    std::unique_ptr<test::TempInstall> install_;
    std::unique_ptr<test::SeamRecorder> seams_;
    // One web host for the whole run; each case publishes its own pages.
    QTemporaryDir webRoot_;
    std::unique_ptr<test::HttpServer> server_;
    std::unique_ptr<frmMain> window_;
    // Owns the bare tab's panel; UpdateTab is a child of its page 4 and is deleted with it.
    std::unique_ptr<SSTab> barePanel_;
    // Where Text and Command129 search: the main window or the bare panel, whichever the case
    // opened.
    QWidget* root_ = nullptr;
    SSTab* panel_ = nullptr;
    // Not owned here; the window, or the bare panel's page, owns it.
    UpdateTab* tab_ = nullptr;
};

void UpdateTabTest::initTestCase() {
    QVERIFY(webRoot_.isValid());
    server_ = std::make_unique<test::HttpServer>(webRoot_.path());
    QVERIFY2(server_->IsRunning(), qPrintable(server_->Error()));
}

// Stops the server once, after the last case.
void UpdateTabTest::cleanupTestCase() {
    server_.reset();
}

void UpdateTabTest::init() {
    install_ = std::make_unique<test::TempInstall>();
    QVERIFY(install_->IsValid());
    seams_ = std::make_unique<test::SeamRecorder>();
    QVERIFY(server_->IsRunning());
    UseWebHost(server_->Host());
    SetAdDrawForTesting([] { return 0.5f; }); // no advertisement window at these starts
    // Both local versions are set to 1, and the rows below treat a page's final digit above 1 as
    // newer.
    MainVersion = 1;
    DataVersion = 1;
}

// Built directly, not through frmMain::Start as StartedMain does; the panel and the update tab
// come from the window's accessors.
void UpdateTabTest::OpenMainWindow() {
    window_ = std::make_unique<frmMain>();
    root_ = window_.get();
    panel_ = window_->Panel();
    tab_ = window_->Updates();
}

void UpdateTabTest::OpenBareTab() {
    barePanel_ = std::make_unique<SSTab>();
    for (int i = 0; i < 5; ++i)
        barePanel_->AddPage(QString::number(i));
    // SetTab(0) comes before the connection below, so this first choice is not counted as a Click.
    barePanel_->SetTab(0);
    tab_ = new UpdateTab(barePanel_->widget(4));
    // Wired as the main window wires it, so each Click of the tab control reaches Panel_Click.
    connect(barePanel_.get(), &SSTab::Click, tab_, &UpdateTab::Panel_Click);
    root_ = barePanel_.get();
    panel_ = barePanel_.get();
}

// Widgets go first, then the advertisement draw is cleared, then the recorder and the install
// folder: the reverse of init.
void UpdateTabTest::cleanup() {
    window_.reset();
    barePanel_.reset();
    root_ = nullptr;
    panel_ = nullptr;
    tab_ = nullptr;
    SetAdDrawForTesting({});
    seams_.reset();
    install_.reset();
}

void UpdateTabTest::Publish(const QByteArray& mainPage, const QByteArray& dataPage) {
    // VersionPageFolder without its first character, taken as a folder inside webRoot_, which the
    // server serves.
    const QDir folder(webRoot_.filePath(VersionPageFolder.mid(1)));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const auto write = [&folder](const QString& name, const QByteArray& page) {
        // Removing first keeps a page from an earlier case from being served. A null page then
        // stays absent, so the host answers 404.
        QFile::remove(folder.filePath(name));
        if (page.isNull())
            return;
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The whole page must be written, or the case fails here.
        QCOMPARE(file.write(page), page.size());
    };
    write(QStringLiteral("VerMain.htm"), mainPage);
    write(QStringLiteral("VerData.htm"), dataPage);
}

void UpdateTabTest::UseWebHost(const QString& host) {
    // Only web_host is written; checkForUpdatesWithoutAReachableHostIs999 drops or replaces the
    // file to test its absence.
    install_->WriteFile(DeploymentFile, "[update]\nweb_host=" + host.toUtf8() + "\n");
}

QString UpdateTabTest::Text(const char* name) const {
    auto* label = root_->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

QPushButton* UpdateTabTest::Command129() const {
    return root_->findChild<QPushButton*>(QStringLiteral("Command129"));
}

// A main page ending in 2 makes main newer, and the change to tab 4 does the first fetch and
// enables Command129. The window is then shown and exposed so that clicks land on a visible
// button.
void UpdateTabTest::MakeMainNewerAndFillTheTab() {
    Publish("OK 1.6.0 2", "OK 1.0.0 1");
    OpenMainWindow();
    panel_->SetTab(4);
    QVERIFY(Command129()->isEnabled());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// The update tab as designed, before any fetch: the local versions, the placeholder texts, the
// integrity lines and the disabled button.
void UpdateTabTest::tabFourShowsItsDesignTexts() {
    OpenMainWindow();
    QWidget* page = window_->TabPage(4);
    QVERIFY(page);
    struct Expected {
        const char* frame;
        QString caption;
        QList<QPair<const char*, QString>> labels;
    };
    const QList<Expected> frames = {
        {"Frame9",
         QStringLiteral("您的软件版本"),
         {{"Label2", QStringLiteral("主程序版本:")},
          {"Label4", QStringLiteral("Ver.1.5BETA  版(1)")},
          {"Label3", QStringLiteral("字库版本  :")},
          {"Label5", QStringLiteral("Ver.1 版")}}},
        {"Frame10",
         QStringLiteral("线上更新服务器版本"),
         {{"Label8", QStringLiteral("主程序版本:")},
          {"Label10", Fetching},
          {"Label9", QStringLiteral("字库版本  :")},
          {"Label11", Fetching}}},
        {"Frame11",
         QStringLiteral("查询结果"),
         {{"Label12", QStringLiteral("是否需要更新:")}, {"Label13", Querying}}},
    };
    for (const Expected& expected : frames) {
        auto* frame = page->findChild<QGroupBox*>(QString::fromLatin1(expected.frame));
        QVERIFY2(frame, expected.frame);
        QCOMPARE(frame->title(), expected.caption);
        for (const auto& [name, text] : expected.labels) {
            auto* label = frame->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY2(label, name);
            QCOMPARE(label->text(), text);
        }
    }
    auto* frame12 = page->findChild<QGroupBox*>(QStringLiteral("Frame12"));
    QVERIFY(frame12);
    QCOMPARE(frame12->title(), QStringLiteral("程序完整性检查"));
    const QStringList integrity = {QStringLiteral("主程序:正常"), QStringLiteral("线上更新程序:正常"),
                                   QStringLiteral("字库  :正常")};
    // Three labels share the name Label14 and are told apart by their Index property.
    const QList<QLabel*> label14 = frame12->findChildren<QLabel*>(QStringLiteral("Label14"));
    QCOMPARE(label14.size(), 3);
    for (QLabel* label : label14)
        QCOMPARE(label->text(), integrity.at(label->property("Index").toInt()));

    // Top to bottom: Frame9, Frame10, Frame12, Frame11, all on the tab page.
    const QStringList order = {QStringLiteral("Frame9"), QStringLiteral("Frame10"), QStringLiteral("Frame12"),
                               QStringLiteral("Frame11")};
    // Each frame must end above the next one and lie wholly inside the page.
    for (int i = 1; i < order.size(); ++i) {
        auto* above = page->findChild<QGroupBox*>(order[i - 1]);
        auto* below = page->findChild<QGroupBox*>(order[i]);
        QVERIFY(above->geometry().bottom() < below->geometry().top());
        QVERIFY(page->rect().contains(below->geometry()));
    }

    QPushButton* button = Command129();
    QVERIFY(button);
    QCOMPARE(button->parentWidget()->objectName(), QStringLiteral("Frame11"));
    QCOMPARE(button->text(), NoUpdate);
    QVERIFY(!button->isEnabled());
    // The tab's network object is a named child of the window, and its request timeout is 60.
    QVERIFY(window_->findChild<QObject*>(QStringLiteral("Net")));
    QCOMPARE(window_->Updates()->Net().RequestTimeout(), 60);
}

// Each page reads "OK <version> <digit>". The rows show the codes: 0 when no final digit is above
// the local 1, 1 for main newer, 2 for data newer, 3 for both. A marker other than "OK", a line
// break after the digit, or an empty or missing page gives 999. A newer flag replaces 999, even
// one from a page without its marker.
void UpdateTabTest::checkForUpdatesReturnsTheResultCode_data() {
    QTest::addColumn<QByteArray>("mainPage");
    QTest::addColumn<QByteArray>("dataPage");
    QTest::addColumn<int>("result");
    QTest::newRow("both end in 1") << QByteArray("OK 1.5.0 1") << QByteArray("OK 1.0.0 1") << 0;
    QTest::newRow("a page ends in 0") << QByteArray("OK 1.5.0 0") << QByteArray("OK 1.0.0 1") << 0;
    QTest::newRow("main newer") << QByteArray("OK 1.6.0 2") << QByteArray("OK 1.0.0 1") << 1;
    QTest::newRow("data newer") << QByteArray("OK 1.5.0 1") << QByteArray("OK 1.0.0 7") << 2;
    QTest::newRow("both newer") << QByteArray("OK 1.6.0 9") << QByteArray("OK 1.0.0 2") << 3;
    QTest::newRow("main without marker") << QByteArray("NO 1.5.0 1") << QByteArray("OK 1.0.0 1") << 999;
    QTest::newRow("data with small marker") << QByteArray("OK 1.5.0 1") << QByteArray("ok 1.0.0 1") << 999;
    QTest::newRow("flags replace 999") << QByteArray("OK 1.6.0 5") << QByteArray("XX 1.0.0 3") << 3;
    QTest::newRow("line break after digit") << QByteArray("OK 1.5.0 1\n") << QByteArray("OK 1.0.0 1") << 999;
    QTest::newRow("empty data page") << QByteArray("OK 1.5.0 1") << QByteArray("") << 999;
    QTest::newRow("data page missing") << QByteArray("OK 1.5.0 1") << Absent << 999;
    QTest::newRow("main newer, data missing") << QByteArray("OK 1.6.0 2") << Absent << 1;
}

// CheckForUpdates is called directly on a bare tab, so no tab change is needed.
void UpdateTabTest::checkForUpdatesReturnsTheResultCode() {
    QFETCH(QByteArray, mainPage);
    QFETCH(QByteArray, dataPage);
    QFETCH(int, result);
    Publish(mainPage, dataPage);
    OpenBareTab();
    QCOMPARE(int(tab_->CheckForUpdates()), result);
}

// Three ways to have no host: no deployment file, a file without web_host, and a random loopback
// address where nothing listens.
void UpdateTabTest::checkForUpdatesWithoutAReachableHostIs999_data() {
    QTest::addColumn<QString>("deployment");
    QTest::newRow("no deployment file") << QString();
    QTest::newRow("no web host") << QStringLiteral("[update]\nftp_host=127.0.0.1\n");
    QTest::newRow("nobody listens")
        << QStringLiteral("[update]\nweb_host=%1\n").arg(test::RandomLoopbackAddress());
}

void UpdateTabTest::checkForUpdatesWithoutAReachableHostIs999() {
    QFETCH(QString, deployment);
    Publish("OK 1.5.0 1", "OK 1.0.0 1");
    // init wrote a deployment file for the live server; it is removed before each row writes its
    // own, if it has one.
    QFile::remove(install_->Path(DeploymentFile));
    if (!deployment.isNull())
        install_->WriteFile(DeploymentFile, deployment.toUtf8());
    OpenBareTab();
    // Both pages are published and valid, so 999 here can come only from the host setup.
    QCOMPARE(int(tab_->CheckForUpdates()), 999);
}

// For each result code: the one message expected (none for 0), its icon and title, and whether
// Main ends. The 999 row gets its code from the missing data page.
void UpdateTabTest::startupCheckActsOnTheResultCode_data() {
    QTest::addColumn<QByteArray>("mainPage");
    QTest::addColumn<QByteArray>("dataPage");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("ends");
    const int information = int(ui::MsgIcon::Information);
    QTest::newRow("0") << QByteArray("OK 1.5.0 1") << QByteArray("OK 1.0.0 1") << QString() << 0 << QString()
                       << false;
    QTest::newRow("1") << QByteArray("OK 1.6.0 2") << QByteArray("OK 1.0.0 1")
                       << QStringLiteral("您的\"Vexlo字体转换工具\"的 主程序 需要更新,请按确定继续!")
                       << information << QStringLiteral("更新提示") << true;
    QTest::newRow("2") << QByteArray("OK 1.5.0 1") << QByteArray("OK 1.0.0 2")
                       << QStringLiteral("您的\"Vexlo字体转换工具\"的 数据库 需要更新,请按确定继续!")
                       << information << QStringLiteral("更新提示") << true;
    QTest::newRow("3") << QByteArray("OK 1.6.0 2") << QByteArray("OK 1.0.0 2")
                       << QStringLiteral("您的\"Vexlo字体转换工具\"的 主程序&数据库 需要更新,请按确定继续!")
                       << information << QStringLiteral("更新提示") << true;
    QTest::newRow("999") << QByteArray("OK 1.5.0 1") << Absent << QStringLiteral("更新检测错误,Err470")
                         << int(ui::MsgIcon::Exclamation) << QStringLiteral("出现错误") << false;
}

void UpdateTabTest::startupCheckActsOnTheResultCode() {
    QFETCH(QByteArray, mainPage);
    QFETCH(QByteArray, dataPage);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(bool, ends);
    Publish(mainPage, dataPage);

    OpenBareTab();
    // StartupUpdateCheck returns whether Main is to end. For 1, 2 and 3 it shows one information
    // box with an Ok button, starts the updater from the install folder and asks for one end; for
    // 999 it shows only the exclamation box.
    QCOMPARE(tab_->StartupUpdateCheck(), ends);

    if (message.isNull()) {
        QVERIFY(seams_->messages.isEmpty());
    } else {
        QCOMPARE(seams_->messages.size(), 1);
        QCOMPARE(seams_->messages[0].text, message);
        QCOMPARE(int(seams_->messages[0].icon), icon);
        QCOMPARE(seams_->messages[0].buttons, ui::MsgButtons::Ok);
        QCOMPARE(seams_->messages[0].title, title);
    }
    const QStringList expectedStarts = ends ? QStringList{install_->Path(UpdaterExe)} : QStringList{};
    QCOMPARE(seams_->startedPrograms, expectedStarts);
    QCOMPARE(seams_->endCount, ends ? 1 : 0);
}

// When the updater cannot start, the check reports it in a second box and returns false, so Main
// keeps running with no end requested.
void UpdateTabTest::startupCheckKeepsMainWhenTheWizardCannotStart() {
    Publish("OK 1.6.0 2", "OK 1.0.0 1");
    seams_->SetStartSucceeds(false);

    OpenBareTab();
    QVERIFY(!tab_->StartupUpdateCheck());

    QCOMPARE(seams_->startedPrograms, QStringList{install_->Path(UpdaterExe)});
    QCOMPARE(seams_->endCount, 0);
    QCOMPARE(seams_->messages.size(), 2);
    QCOMPARE(seams_->messages[1].title, QStringLiteral("出现错误"));
    QCOMPARE(seams_->messages[1].text, CannotStartUpdater);
}

// Form_Load runs the start-up check. A newer data page ends Main through it: the updater is
// started and the window is never shown.
void UpdateTabTest::formLoadEndsMainWithoutShowingTheWindow() {
    Publish("OK 1.5.0 1", "OK 1.0.0 2");
    OpenMainWindow();
    window_->Form_Load();
    QVERIFY(window_->EndedByLoad());
    QCOMPARE(seams_->endCount, 1);
    QCOMPARE(seams_->startedPrograms, QStringList{install_->Path(UpdaterExe)});
    QVERIFY(!window_->isVisible());
}

// What the first tab change writes. Label10 is "Ver." plus the five characters after "OK ", so "OK
// 1.3", with only three there, shows all three, and "<b>x</b>" is cut to "<b>x<". Label11 shows
// the data page's final digit and Label13 the part that needs updating. A failing page shows
// PageError on its label; the other labels keep their placeholders and the button stays disabled.
void UpdateTabTest::firstTabChangeFillsTheTab_data() {
    QTest::addColumn<QByteArray>("mainPage");
    QTest::addColumn<QByteArray>("dataPage");
    QTest::addColumn<QString>("label10");
    QTest::addColumn<QString>("label11");
    QTest::addColumn<QString>("label13");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("main newer") << QByteArray("OK 1.6.0 2") << QByteArray("OK 1.0.0 1")
                                << QStringLiteral("Ver.1.6.0 版") << QStringLiteral("Ver.1 版")
                                << QStringLiteral("需要更新主程序") << true;
    QTest::newRow("both end in 1") << QByteArray("OK 1.5.0 1") << QByteArray("OK 1.0.0 1")
                                   << QStringLiteral("Ver.1.5.0 版") << QStringLiteral("Ver.1 版") << NoUpdate
                                   << false;
    QTest::newRow("data ends in 7") << QByteArray("OK 1.5.0 0") << QByteArray("OK 1.0.0 7")
                                    << QStringLiteral("Ver.1.5.0 版") << QStringLiteral("Ver.7 版")
                                    << QStringLiteral("需要更新数据库") << true;
    QTest::newRow("both newer") << QByteArray("OK 2.0.0 3") << QByteArray("OK 1.0.0 4")
                                << QStringLiteral("Ver.2.0.0 版") << QStringLiteral("Ver.4 版")
                                << QStringLiteral("需要更新主程序及数据库") << true;
    QTest::newRow("six characters") << QByteArray("OK 1.3") << QByteArray("OK 1.0.0 0")
                                    << QStringLiteral("Ver.1.3 版") << QStringLiteral("Ver.0 版")
                                    << QStringLiteral("需要更新主程序") << true;
    QTest::newRow("main without marker")
        << QByteArray("NO 1.5.0 1") << QByteArray("OK 1.0.0 1") << PageError << Fetching << Querying << false;
    QTest::newRow("data without marker, main newer")
        << QByteArray("OK 1.6.0 5") << QByteArray("XX 1.0.0 3") << Fetching << PageError << Querying << false;
    QTest::newRow("main ends in a line break") << QByteArray("OK 1.6.0 2\n") << QByteArray("OK 1.0.0 1")
                                               << PageError << Fetching << Querying << false;
    QTest::newRow("main missing") << Absent << QByteArray("OK 1.0.0 2") << PageError << Fetching << Querying
                                  << false;
    QTest::newRow("data empty") << QByteArray("OK 1.6.0 2") << QByteArray("") << Fetching << PageError
                                << Querying << false;
    QTest::newRow("display version looks like markup")
        << QByteArray("OK <b>x</b> 1") << QByteArray("OK 1.0.0 1") << QStringLiteral("Ver.<b>x< 版")
        << QStringLiteral("Ver.1 版") << NoUpdate << false;
}

void UpdateTabTest::firstTabChangeFillsTheTab() {
    QFETCH(QByteArray, mainPage);
    QFETCH(QByteArray, dataPage);
    QFETCH(QString, label10);
    QFETCH(QString, label11);
    QFETCH(QString, label13);
    QFETCH(bool, enabled);
    Publish(mainPage, dataPage);

    OpenBareTab();
    // Changing from tab 0 to tab 2 is the first Click, so TabClickCount becomes 1 and the fetch
    // runs whichever tab is chosen.
    panel_->SetTab(2); // any tab: the first change fetches

    QCOMPARE(tab_->TabClickCount(), qint16(1));
    QCOMPARE(Text("Label10"), label10);
    QCOMPARE(Text("Label11"), label11);
    QCOMPARE(Text("Label13"), label13);
    QCOMPARE(Command129()->isEnabled(), enabled);
    QCOMPARE(Command129()->text(), enabled ? UpdateNow : NoUpdate);
    QCOMPARE(Text("Label4"), QStringLiteral("Ver.1.5BETA  版(1)"));
    QCOMPARE(Text("Label5"), QStringLiteral("Ver.1 版"));
    // The local version labels stay as designed and no message box appears, whatever the pages
    // held.
    QVERIFY(seams_->messages.isEmpty());
}

void UpdateTabTest::onlyTheFirstTabChangeFetches_data() {
    QTest::addColumn<QByteArray>("mainPage");
    QTest::addColumn<QString>("label10");
    QTest::newRow("first fetch read the pages") << QByteArray("OK 1.5.0 1") << QStringLiteral("Ver.1.5.0 版");
    QTest::newRow("first fetch stopped at a page error") << QByteArray("ok 1.5.0 1") << PageError;
}

// After the first fetch the pages change to ones that would alter every label. Four further
// changes fetch nothing, even when the first fetch ended at a page error.
void UpdateTabTest::onlyTheFirstTabChangeFetches() {
    QFETCH(QByteArray, mainPage);
    QFETCH(QString, label10);
    Publish(mainPage, "OK 1.0.0 1");
    OpenMainWindow();
    panel_->SetTab(4);
    QCOMPARE(Text("Label10"), label10);

    // Pages that would change every text if they were read again.
    Publish("OK 9.9.9 9", "OK 1.0.0 9");
    for (int tab : {0, 4, 1, 3})
        panel_->SetTab(tab);

    // Five changes counted in all, the first being the one to tab 4.
    QCOMPARE(tab_->TabClickCount(), qint16(5));
    QCOMPARE(Text("Label10"), label10);
    QVERIFY(Text("Label11") != QStringLiteral("Ver.9 版"));
    QVERIFY(Text("Label13") != QStringLiteral("需要更新主程序及数据库"));
    QVERIFY(!Command129()->isEnabled());
}

void UpdateTabTest::tabClickCountStopsAtItsTop() {
    Publish("OK 1.5.0 1", "OK 1.0.0 1");
    OpenMainWindow();
    // 32770 changes, alternating between tabs 1 and 0.
    for (int i = 0; i < 32770; ++i)
        panel_->SetTab(i % 2 == 0 ? 1 : 0);
    // TabClickCount holds at 32767, the top of qint16, instead of wrapping.
    QCOMPARE(tab_->TabClickCount(), qint16(32767));
    QCOMPARE(Text("Label10"), QStringLiteral("Ver.1.5.0 版"));

    // Past the top nothing fetches again.
    Publish("OK 9.9.9 9", "OK 1.0.0 9");
    // A change after the count has reached its top still shows the first fetch's text.
    panel_->SetTab(3);
    QCOMPARE(Text("Label10"), QStringLiteral("Ver.1.5.0 版"));
}

void UpdateTabTest::command129CancelChangesNothing() {
    MakeMainNewerAndFillTheTab();
    // The confirmation is an OkCancel box with no icon. Answering Cancel starts nothing, requests
    // no end and leaves the button enabled with its UpdateNow caption.
    seams_->AnswerNext(ui::MsgResult::Cancel);

    QTest::mouseClick(Command129(), Qt::LeftButton);

    QCOMPARE(seams_->messages.size(), 1);
    QCOMPARE(seams_->messages[0].text,
             QStringLiteral("更新程序需要关闭您目前运行的\"Vexlo文字转换工具\",同意吗?"));
    QCOMPARE(seams_->messages[0].icon, ui::MsgIcon::None);
    QCOMPARE(seams_->messages[0].buttons, ui::MsgButtons::OkCancel);
    QCOMPARE(seams_->messages[0].title, QStringLiteral("提示信息"));
    QVERIFY(seams_->startedPrograms.isEmpty());
    QCOMPARE(seams_->endCount, 0);
    QVERIFY(Command129()->isEnabled());
    QCOMPARE(Command129()->text(), UpdateNow);
}

void UpdateTabTest::command129OkStartsTheWizardAndEndsMain() {
    MakeMainNewerAndFillTheTab();

    // With no answer queued the confirmation goes ahead: the updater is started from the install
    // folder and one end is requested.
    QTest::mouseClick(Command129(), Qt::LeftButton);

    QCOMPARE(seams_->messages.size(), 1);
    QCOMPARE(seams_->startedPrograms, QStringList{install_->Path(UpdaterExe)});
    QCOMPARE(seams_->endCount, 1);
}

void UpdateTabTest::command129TellsWhenTheWizardCannotStart() {
    MakeMainNewerAndFillTheTab();
    seams_->SetStartSucceeds(false);

    // A failed start gives a second, Ok-only error box after the confirmation. Main does not end
    // and the button stays enabled for another try.
    QTest::mouseClick(Command129(), Qt::LeftButton);

    QCOMPARE(seams_->startedPrograms, QStringList{install_->Path(UpdaterExe)});
    QCOMPARE(seams_->endCount, 0);
    QCOMPARE(seams_->messages.size(), 2);
    QCOMPARE(seams_->messages[1].title, QStringLiteral("出现错误"));
    QCOMPARE(seams_->messages[1].buttons, ui::MsgButtons::Ok);
    QCOMPARE(seams_->messages[1].text, CannotStartUpdater);
    QVERIFY(Command129()->isEnabled());
}

// Runs every private slot as a case, with init and cleanup around each one and initTestCase and
// cleanupTestCase around the whole run.
QTEST_MAIN(UpdateTabTest)
#include "UpdateTabTest.moc"
