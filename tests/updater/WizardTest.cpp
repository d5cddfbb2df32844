// The update wizard's four pages, driven like a user would, against real HTTP and FTP servers on
// loopback addresses, signed components and a temporary install folder.
#include "Updater/Pages.h"
#include "Updater/frmStep1.h"
#include "Updater/frmStep2.h"
#include "Updater/frmStep3.h"
#include "Updater/frmStep4.h"
#include "Updater/modCacher.h"
#include "platform/inet/Inet.h"
#include "shared/UpdateLimits.h"
#include "tests/support/FailingCalls.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/updater/ScopedStepObserver.h"
#include "tests/updater/UpdateSite.h"
#include "tests/updater/WithoutPermissionOverride.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>

using namespace kvo::updater;
using kvo::test::FileSizeLimit;
using kvo::test::FtpServer;
using kvo::test::LoadedPage;
using kvo::test::PageVisible;
using kvo::test::ScopedStepObserver;
using kvo::test::SeamRecorder;
using kvo::test::UpdateSite;
using kvo::test::WithoutPermissionOverride;
using kvo::ui::MsgIcon;

namespace {

// Upper bound for each QTRY wait on a whole step of the flow. QTRY returns as soon as its
// condition holds, so runs that pass do not wait this long.
constexpr int FlowWaitMs = 60000;
// Component file names, used both as release names on the server and as installed names in the
// install folder.
const QString Main = QStringLiteral("Main.exe");
const QString Data = QStringLiteral("Data.dll");
const QString Updr = QStringLiteral("Updater.exe");

// Finds a child of a page by object name. It returns null if there is none, so a caller that
// dereferences the result relies on the page having that child.
template <class T> T* Child(QWidget& page, const char* name) {
    return page.findChild<T*>(QString::fromLatin1(name));
}

// What the download page shows at one state change of its transfer control.
struct DownloadView {
    // The transfer state as reported by the FTP control. The other fields are read from the
    // widgets right after that report.
    int state;
    int progress;
    QString label3;
    QString label4;
    // Whether the page's Waiter timer is running. The tables below expect it to run only after the
    // last completion.
    bool waiterActive;
    // The defaulted comparison covers every field, so QCOMPARE on two views checks state, bar,
    // both labels and the timer together.
    bool operator==(const DownloadView&) const = default;
};

// The state comes from the caller rather than from the page, so otherStatesChangeNothing can read
// the widgets with a placeholder state of 0.
DownloadView ViewOf(frmStep3& page, int state) {
    return {state, Child<QProgressBar>(page, "P")->value(), Child<QLabel>(page, "Label3")->text(),
            Child<QLabel>(page, "Label4")->text(), Child<QTimer>(page, "Waiter")->isActive()};
}

// Lets QCOMPARE print a DownloadView when a comparison fails. QTest finds this overload through
// argument-dependent lookup in this namespace and frees the string it returns.
char* toString(const DownloadView& v) {
    return QTest::toString(QStringLiteral("state %1, P %2, Label3 \"%3\", Label4 \"%4\", Waiter %5")
                               .arg(v.state)
                               .arg(v.progress)
                               .arg(v.label3, v.label4)
                               .arg(v.waiterActive ? "on" : "off"));
}

// Builds a version page of the form "OK 1.0.0 build " plus a digit. In the tables below a nonzero
// digit flags a newer component and 0 flags nothing newer.
QString Page(const QString& digit) {
    return QStringLiteral("OK 1.0.0 build ") + digit;
}

} // namespace

// Each test drives the pages of the Updater library much as a user would. init and cleanup reset
// the static plan in modCacher and unload the pages, so no row sees another row's pages or plan.
class WizardTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyPageHasTheCommonFrame();
    void closingAnyPageEndsTheWizard();
    void welcomePageMovesToTheCheck();

    void checkMakesThePlan_data();
    void checkMakesThePlan();
    void failedFetchIsError9901();

    void downloadsInComponentOrderWithProgress_data();
    void downloadsInComponentOrderWithProgress();
    void otherStatesChangeNothing();

    void installsAndFinishes_data();
    void installsAndFinishes();
    void finishStartsNothingWhenUntickedWithoutNewUpdater();
    void wholeUpdateIntoFolderWithBlanksOverStaleUpdateFiles();

    void rejectedDownloadChangesNothing_data();
    void rejectedDownloadChangesNothing();
    void networkFaultStopsWithMessage_data();
    void networkFaultStopsWithMessage();
    void boundedDownloadStopsWithMessage_data();
    void boundedDownloadStopsWithMessage();
    void withoutAValidPublisherKeyNoTransferStarts_data();
    void withoutAValidPublisherKeyNoTransferStarts();
    void linkedUpdateFilesAndStagedNamesAreNeverFollowed();
    void partialInstallNamesTheComponentsAlreadyNew_data();
    void partialInstallNamesTheComponentsAlreadyNew();
    void anInstallTheDiskDoesNotConfirmIsInstalledWithAWarning();
    void knownObstacleReplacesNothing_data();
    void knownObstacleReplacesNothing();
    void missingWriteRightsAreNamed_data();
    void missingWriteRightsAreNamed();
    void aFailedPreparationEndsTheRunningTransfer();
    void linksPlantedDuringTheDownloadsAreNeverFollowed_data();
    void linksPlantedDuringTheDownloadsAreNeverFollowed();
    void strayFolderUnderAWizardsName_data();
    void strayFolderUnderAWizardsName();

private:
    // Runs the wizard from the welcome page to the download page (or its end).
    void RunCheck(SeamRecorder& seams);
    // Presses "立即安装" and records what the page shows at each state change until the install page
    // has loaded or the wizard has ended.
    void RunDownloads(SeamRecorder& seams);
    // Filled by RunDownloads' connection with one view per state change. init clears it before
    // every test function and every data row.
    QList<DownloadView> views_;
};

void WizardTest::init() {
    // modCacher keeps the plan (UpdateMask, SelfUpdatePending) in static fields, so it is reset
    // before each row as well as after it.
    modCacher::Reset();
    views_.clear();
}

void WizardTest::cleanup() {
    // All pages are unloaded, so the next Step1() to Step4() calls build new pages instead of
    // reusing widgets in an earlier row's state.
    UnloadAllPages();
    modCacher::Reset();
}

void WizardTest::RunCheck(SeamRecorder& seams) {
    Step1().show();
    QTest::mouseClick(Child<QPushButton>(Step1(), "Command1"), Qt::LeftButton);
    // The wait ends when the download page shows (a plan was made), when the wizard ends (nothing
    // newer), or when any message box appears (an error that stops on the check page).
    QTRY_VERIFY_WITH_TIMEOUT(PageVisible(QStringLiteral("frmStep3")) || seams.endCount > 0 ||
                                 !seams.messages.isEmpty(),
                             FlowWaitMs);
}

void WizardTest::RunDownloads(SeamRecorder& seams) {
    frmStep3& page = Step3();
    // Uses the page as the connection's context, so the connection goes away when the page is
    // unloaded. Each state is recorded together with the widgets exactly as they are at that
    // moment.
    connect(Child<kvo::inet::Inet>(page, "FTP"), &kvo::inet::Inet::StateChanged, &page,
            [this, &page](int state) { views_ << ViewOf(page, state); });
    QTest::mouseClick(Child<QPushButton>(page, "btnSetup"), Qt::LeftButton);
    // Waits only for frmStep4 to be loaded, not shown, or for the wizard to end. Callers that need
    // the install page visible wait again for that.
    QTRY_VERIFY_WITH_TIMEOUT(LoadedPage(QStringLiteral("frmStep4")) || seams.endCount > 0, FlowWaitMs);
}

void WizardTest::everyPageHasTheCommonFrame() {
    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    SeamRecorder seams;
    // Bits 1, 2 and 4 stand for Main.exe, Data.dll and Updater.exe, so 7 plans all three. The plan
    // is set before the pages below are created.
    modCacher::UpdateMask = 7;
    // Step2's Timer1 drives the version check. Stopping it keeps this test from fetching anything
    // while the frame is inspected.
    Child<QTimer>(Step2(), "Timer1")->stop();
    const QList<QWidget*> pages{&Step1(), &Step2(), &Step3(), &Step4()};
    for (QWidget* page : pages) {
        QCOMPARE(page->windowTitle(), QStringLiteral("Zandrel 1.0"));
        QCOMPARE(page->minimumSize(), QSize(482, 344));
        QCOMPARE(page->maximumSize(), QSize(482, 344));
        QVERIFY(!(page->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(page->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!page->windowIcon().isNull());
        auto* image = Child<QLabel>(*page, "Image1");
        QVERIFY(image);
        // The side image covers the left 131 pixels from y 3 to y 343, inside the fixed height of
        // 344.
        QCOMPARE(image->geometry(), QRect(0, 3, 131, 340));
        QCOMPARE(image->pixmap().size(), QSize(131, 340));
        auto* title = Child<QLabel>(*page, "Label1");
        QVERIFY(title);
        QVERIFY(title->font().bold());
        QCOMPARE(title->font().pointSize(), 12);
        QCOMPARE(title->font().family(), QStringLiteral("宋体"));
        QVERIFY(Child<QFrame>(*page, "Line1"));
    }
    QCOMPARE(Child<QLabel>(Step1(), "Label1")->text(), QStringLiteral("欢迎使用在线更新程序"));
    QCOMPARE(Child<QLabel>(Step2(), "Label1")->text(), QStringLiteral("连接一个更新服务器"));
    QCOMPARE(Child<QLabel>(Step3(), "Label1")->text(), QStringLiteral("下载更新文件"));
    QCOMPARE(Child<QLabel>(Step4(), "Label1")->text(), QStringLiteral("更新安装完毕"));
}

void WizardTest::closingAnyPageEndsTheWizard() {
    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    SeamRecorder seams;
    modCacher::UpdateMask = 1;
    // Setting mask 1 and stopping the timer keeps the check from running, so only the close box
    // can end the wizard here.
    Child<QTimer>(Step2(), "Timer1")->stop(); // this test is about the close box only
    const QList<QWidget*> pages{&Step1(), &Step2(), &Step3(), &Step4()};
    for (QWidget* page : pages) {
        const int endsBefore = seams.endCount; // the install page's load without downloads ended it
        page->show();
        // close() returns true only if the close event was accepted. Each page's close must add
        // exactly one end.
        QVERIFY(page->close());
        QCOMPARE(seams.endCount, endsBefore + 1);
    }
}

void WizardTest::welcomePageMovesToTheCheck() {
    SeamRecorder seams;
    frmStep1& page = Step1();
    QCOMPARE(Child<QLabel>(page, "Label2")->text(),
             QStringLiteral("本程序将会更新安装在您的计算机上的Quorlen产品."));
    QCOMPARE(Child<QLabel>(page, "Label3")->text(),
             QStringLiteral("在使用更新程序之前,请确保您的计算机已经连接上了活动的Internet连接."));
    QCOMPARE(Child<QLabel>(page, "Label4")->text(),
             QStringLiteral("如果一切都已经准备就绪,请单击下一步以继续"));
    QCOMPARE(Child<QPushButton>(page, "Command1")->text(), QStringLiteral("下一步"));
    page.show();
    // The check page is created only when Next is pressed, not beforehand.
    QVERIFY(!LoadedPage(QStringLiteral("frmStep2")));
    QTest::mouseClick(Child<QPushButton>(page, "Command1"), Qt::LeftButton);
    QVERIFY(!page.isVisible());
    // Next hides the welcome page and shows the check page in the same click, with no event loop
    // in between.
    QVERIFY(PageVisible(QStringLiteral("frmStep2")));
    frmStep2& check = Step2();
    QCOMPARE(Child<QLabel>(check, "State")->text(), QStringLiteral("正在向更新服务器发出请求,请稍后..."));
    QCOMPARE(Child<QProgressBar>(check, "P")->value(), 0);
    // The check's bar runs from 0 to 6. Later tests see 1 at error 9901, 2 when a plan is made,
    // and 6 when nothing is newer.
    QCOMPARE(Child<QProgressBar>(check, "P")->maximum(), 6);
    QCOMPARE(Child<QTimer>(check, "Timer1")->interval(), 200);
    Child<QTimer>(check, "Timer1")->stop(); // no servers in this test
}

void WizardTest::checkMakesThePlan_data() {
    QTest::addColumn<QString>("mainPage");
    QTest::addColumn<QString>("dataPage");
    QTest::addColumn<QString>("updrPage");
    // Mask bits are 1 for Main.exe, 2 for Data.dll and 4 for Updater.exe. In every row, selfUpdate
    // is true exactly when bit 4 is set.
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("selfUpdate");
    // Titles of the message boxes in the order they appear. An empty list means the check shows
    // none.
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("listLines");

    const QString mainLine = QStringLiteral("Vexlo字体转换工具 (主程序)");
    const QString dataLine = QStringLiteral("Vexlo字体转换工具 (数据库)");
    const QString updrLine = QStringLiteral("Vexlo字体转换工具 (更新程序)");
    // Main digit 1 with the others 0 gives mask 1 and one list line. The following rows combine
    // the bits up to 7 for all three components.
    QTest::newRow("main only") << Page("1") << Page("0") << Page("0") << 1 << false << QStringList()
                               << QStringList{mainLine};
    QTest::newRow("data only") << Page("0") << Page("5") << Page("0") << 2 << false << QStringList()
                               << QStringList{dataLine};
    QTest::newRow("main and data") << Page("2") << Page("3") << Page("0") << 3 << false << QStringList()
                                   << QStringList{mainLine, dataLine};
    QTest::newRow("updater only") << Page("0") << Page("0") << Page("4") << 4 << true << QStringList()
                                  << QStringList{updrLine};
    QTest::newRow("main and updater") << Page("9") << Page("0") << Page("1") << 5 << true << QStringList()
                                      << QStringList{mainLine, updrLine};
    QTest::newRow("data and updater") << Page("0") << Page("1") << Page("1") << 6 << true << QStringList()
                                      << QStringList{dataLine, updrLine};
    QTest::newRow("all three") << Page("9") << Page("9") << Page("9") << 7 << true << QStringList()
                               << QStringList{mainLine, dataLine, updrLine};
    // A line break after the digit keeps the main page from flagging, so only Data.dll's 2 counts
    // and the mask is 2.
    QTest::newRow("digit then line break is no flag")
        << Page("1\n") << Page("2") << Page("0") << 2 << false << QStringList() << QStringList{dataLine};
    // An unreadable main page stops the check at once with 9901. The mask stays 0 and no list is
    // built, whatever the other two pages hold.
    QTest::newRow("main page without marker: 9901 alone")
        << QStringLiteral("ok 1.0.0 9") << QStringLiteral("bad 1") << QStringLiteral("bad 1") << 0 << false
        << QStringList{QStringLiteral("Error.9901")} << QStringList();
    // Although the data page is unreadable, the mask still comes out as 3 and both lines are
    // listed. Error 9902 follows afterwards.
    QTest::newRow("data page without marker: plan first, then 9902")
        << Page("2") << QStringLiteral("XX 1.0.0 1") << Page("0") << 3 << false
        << QStringList{QStringLiteral("Error.9902")} << QStringList{mainLine, dataLine};
    // The same pattern for the updater page: mask 5 with self-update pending, two lines, then
    // 9903.
    QTest::newRow("updater page without marker: 9903")
        << Page("2") << Page("0") << QStringLiteral("-- 7") << 5 << true
        << QStringList{QStringLiteral("Error.9903")} << QStringList{mainLine, updrLine};
    // Data and updater pages are both unreadable, yet only one message appears (9902, never 9903),
    // and the mask is 1.
    QTest::newRow("both others without marker: only 9902")
        << Page("1") << QStringLiteral("") << QStringLiteral("no") << 1 << false
        << QStringList{QStringLiteral("Error.9902")} << QStringList{mainLine};
    // All digits 0: an information box titled 提示信息 and mask 0.
    QTest::newRow("nothing newer") << Page("0") << Page("0") << Page("0") << 0 << false
                                   << QStringList{QStringLiteral("提示信息")} << QStringList();
    // An unreadable data page raises no 9902 when nothing is newer. Only the information box
    // appears.
    QTest::newRow("nothing newer, data without marker: no 9902")
        << Page("0") << QStringLiteral("0") << Page("0") << 0 << false
        << QStringList{QStringLiteral("提示信息")} << QStringList();
}

void WizardTest::checkMakesThePlan() {
    QFETCH(QString, mainPage);
    QFETCH(QString, dataPage);
    QFETCH(QString, updrPage);
    QFETCH(int, mask);
    QFETCH(bool, selfUpdate);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, listLines);

    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    site.SetPages(mainPage, dataPage, updrPage);
    SeamRecorder seams;
    QStringList pagesVisibleAtMessage;
    // Answers every message box with OK and records which of the two pages was showing when it
    // appeared. This tells messages raised before the download page from those raised after.
    kvo::ui::SetMessageBoxResponder([&](const kvo::ui::MessageBoxCall& call) {
        seams.messages << call;
        pagesVisibleAtMessage << (PageVisible(QStringLiteral("frmStep3")) ? QStringLiteral("frmStep3")
                                                                          : QStringLiteral("frmStep2"));
        return kvo::ui::MsgResult::Ok;
    });
    RunCheck(seams);
    QTest::qWait(300); // a second tick of the check's timer would show up here

    QStringList shownTitles;
    for (const auto& message : seams.messages)
        shownTitles << message.title;
    QCOMPARE(shownTitles, titles);
    // UpdateMask is a narrow integer field, so it is widened to int before being compared with the
    // table's int.
    QCOMPARE(int(modCacher::UpdateMask), mask);
    QCOMPARE(modCacher::SelfUpdatePending, selfUpdate);
    frmStep2& check = Step2();
    QVERIFY(!Child<QTimer>(check, "Timer1")->isActive());

    // The three outcomes are a plan (nonzero mask), a stop at 9901, and nothing newer. Each leaves
    // its own bar value, status text, end count and pages.
    if (mask != 0) {
        QVERIFY(PageVisible(QStringLiteral("frmStep3")));
        QVERIFY(!check.isVisible());
        QCOMPARE(seams.endCount, 0);
        // The check hands over at step 2 of 6, with the status text it showed when it identified
        // the server versions.
        QCOMPARE(Child<QProgressBar>(check, "P")->value(), 2);
        QCOMPARE(Child<QLabel>(check, "State")->text(), QStringLiteral("正在识别线上服务器版本"));
        QStringList lines;
        for (int i = 0; i < Child<QListWidget>(Step3(), "List")->count(); ++i)
            lines << Child<QListWidget>(Step3(), "List")->item(i)->text();
        QCOMPARE(lines, listLines);
        for (const QString& where : pagesVisibleAtMessage)
            QCOMPARE(where, QStringLiteral("frmStep3")); // 9902/9903 come after the download page shows
    } else if (titles == QStringList{QStringLiteral("Error.9901")}) {
        QCOMPARE(seams.messages[0].text, QStringLiteral("网络更新出现错误! <? ERRORNum.9901 ?>"));
        QCOMPARE(seams.messages[0].icon, MsgIcon::Critical);
        QVERIFY(check.isVisible());
        QCOMPARE(Child<QProgressBar>(check, "P")->value(), 1);
        QCOMPARE(Child<QLabel>(check, "State")->text(), QStringLiteral("正在识别XML更新数据"));
        QCOMPARE(seams.endCount, 0);
        QVERIFY(!LoadedPage(QStringLiteral("frmStep3")));
    } else {
        QCOMPARE(seams.messages[0].text, QStringLiteral("您的程序版本已经是最新版,无需更新."));
        QCOMPARE(seams.messages[0].icon, MsgIcon::Information);
        QCOMPARE(Child<QProgressBar>(check, "P")->value(), 6);
        QCOMPARE(Child<QLabel>(check, "State")->text(), QStringLiteral("      没有最新版本可以下载"));
        QCOMPARE(seams.endCount, 1);
        QVERIFY(!LoadedPage(QStringLiteral("frmStep3")));
    }
    // Only rows that list 9902 or 9903 reach these checks, and each such row shows exactly one
    // message, so index 0 is that message.
    if (titles.contains(QStringLiteral("Error.9902")))
        QCOMPARE(seams.messages[0].text, QStringLiteral("网络数据库更新出现严重错误 <? ERRORNum.9902 ?>"));
    if (titles.contains(QStringLiteral("Error.9903")))
        QCOMPARE(seams.messages[0].text, QStringLiteral("线上更新程序更新出现严重错误 <? ERRORNum.9903 ?>"));
    // Cleared because the responder captures locals of this function by reference and must not be
    // called after they are gone.
    kvo::ui::SetMessageBoxResponder({});
}

void WizardTest::failedFetchIsError9901() {
    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    // Stopping the HTTP server turns the check's fetch into a refused connection.
    site.Http().Stop(); // nobody listens any more
    SeamRecorder seams;
    RunCheck(seams);
    // A failed fetch shows one message, 9901, the same outcome as an unreadable main page.
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].title, QStringLiteral("Error.9901"));
    QCOMPARE(int(modCacher::UpdateMask), 0);
    QVERIFY(PageVisible(QStringLiteral("frmStep2")));
    // The close box is the way out that stays.
    QVERIFY(Step2().close());
    // A close adds exactly one end, so the error path itself has not ended the wizard before this.
    QCOMPARE(seams.endCount, 1);
}

void WizardTest::downloadsInComponentOrderWithProgress_data() {
    // One flag digit per page, in the order Main.exe, Data.dll, Updater.exe. For example "011"
    // gives mask 6.
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QStringList>("fetched");
    // The bar value at each completion, one entry per fetched file, in fetch order.
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<QStringList>("label4");
    QTest::addColumn<bool>("staleUpdateFiles");

    const QString done = QStringLiteral("Download Completed");
    // A single download shows 0 on the bar at its only completion, together with "Download
    // Completed".
    QTest::newRow("mask 1") << QStringLiteral("100")
                            << QStringList{QStringLiteral("/Quorlen/Update/KVO/Main.exe")} << QList<int>{0}
                            << QStringList{done} << false;
    // Two downloads: the bar shows 1 and then 2, and Label4 counts "( 1 of 2)" before the final
    // text.
    QTest::newRow("mask 6") << QStringLiteral("011")
                            << QStringList{QStringLiteral("/Quorlen/Update/KVO/Data.dll"),
                                           QStringLiteral("/Quorlen/Update/KVO/Updater.exe")}
                            << QList<int>{1, 2}
                            << QStringList{QStringLiteral("Downloading Files ( 1 of 2)"), done} << false;
    // All three downloads, over an UpdateFiles folder that already holds files from an earlier
    // run.
    QTest::newRow("mask 7 over a stale UpdateFiles")
        << QStringLiteral("111")
        << QStringList{QStringLiteral("/Quorlen/Update/KVO/Main.exe"),
                       QStringLiteral("/Quorlen/Update/KVO/Data.dll"),
                       QStringLiteral("/Quorlen/Update/KVO/Updater.exe")}
        << QList<int>{1, 2, 3}
        << QStringList{QStringLiteral("Downloading Files ( 1 of 3)"),
                       QStringLiteral("Downloading Files ( 2 of 3)"), done}
        << true;
}

void WizardTest::downloadsInComponentOrderWithProgress() {
    QFETCH(QString, digits);
    QFETCH(QStringList, fetched);
    QFETCH(QList<int>, progress);
    QFETCH(QStringList, label4);
    QFETCH(bool, staleUpdateFiles);

    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    // Gives each page one digit. "100", for example, flags Main.exe only.
    site.SetPages(Page(digits.mid(0, 1)), Page(digits.mid(1, 1)), Page(digits.mid(2, 1)));
    // All three releases are published in every row, so the page digits alone decide which of them
    // are fetched.
    for (const QString& c : {Main, Data, Updr})
        site.Publish(c, UpdateSite::NewPayload(c));
    // The stale files are one under a download's own name, one with an extra suffix, and one
    // unrelated file.
    if (staleUpdateFiles) {
        site.Install().WriteFile(QStringLiteral("UpdateFiles/Upd_Main.exe"), "stale half download");
        site.Install().WriteFile(QStringLiteral("UpdateFiles/Upd_Main.exe.Xy12Ab"), "stale temporary file");
        site.Install().WriteFile(QStringLiteral("UpdateFiles/notes.txt"), "left behind");
    }
    SeamRecorder seams;
    RunCheck(seams);
    QVERIFY(PageVisible(QStringLiteral("frmStep3")));
    frmStep3& page = Step3();
    // The bar's maximum is 3 in every row, whatever the number of downloads.
    QCOMPARE(Child<QProgressBar>(page, "P")->maximum(), 3);
    QVERIFY(!Child<QLabel>(page, "Label3")->isVisible());
    QCOMPARE(Child<QPushButton>(page, "btnSetup")->text(), QStringLiteral("立即安装"));
    QCOMPARE(Child<QTimer>(page, "Waiter")->interval(), 2000);

    RunDownloads(seams);
    const QList<DownloadView> views = views_;
    QVERIFY2(seams.messages.isEmpty(), seams.messages.isEmpty() ? "" : qPrintable(seams.messages[0].text));
    // The server's log of retrieved paths shows the order: Main.exe, Data.dll, then Updater.exe,
    // skipping components that are not flagged.
    QCOMPARE(site.Ftp().RetrievedPaths(), fetched);

    // At each completion the page shows the row of its table; no other state moves anything.
    QList<DownloadView> completions;
    // What the page shows before any state change: bar at 0, the installing text in Label3, and
    // Label4's initial "( 1 of 2 )" text, with the timer off.
    DownloadView before{0, 0, QStringLiteral("正在安装更新,请稍后..."),
                        QStringLiteral("Downloading Files ( 1 of 2 )"), false};
    // Each state other than a completion must stay below icError and must leave every widget
    // exactly as the previous change left it.
    for (const DownloadView& view : views) {
        if (view.state == kvo::inet::icResponseCompleted) {
            completions << view;
        } else {
            QVERIFY2(view.state < kvo::inet::icError, "no failure");
            DownloadView expected = before;
            expected.state = view.state;
            QCOMPARE(view, expected);
        }
        // The baseline moves on after every view, so a state that follows a completion must match
        // that completion's view.
        before = view;
    }
    QCOMPARE(completions.size(), fetched.size());
    // For "111" the completions show 1, 2 and 3, with "( 1 of 3)", "( 2 of 3)" and "Download
    // Completed". Only the last one switches Label3 to 下载完毕 and starts Waiter.
    for (int i = 0; i < completions.size(); ++i) {
        QCOMPARE(completions[i].progress, progress[i]);
        QCOMPARE(completions[i].label4, label4[i]);
        const bool last = i == completions.size() - 1;
        QCOMPARE(completions[i].label3,
                 last ? QStringLiteral("下载完毕") : QStringLiteral("正在安装更新,请稍后..."));
        QCOMPARE(completions[i].waiterActive, last);
    }

    // Waiter moved on once: the install page is shown, the download page hidden, Waiter off.
    QTRY_VERIFY_WITH_TIMEOUT(PageVisible(QStringLiteral("frmStep4")), FlowWaitMs);
    QVERIFY(!page.isVisible());
    QVERIFY(!Child<QTimer>(page, "Waiter")->isActive());
    QVERIFY(!Child<QPushButton>(page, "btnSetup")->isVisible());
    // The clean-up deletes the downloads' names only: what an earlier run left under other names stays,
    // and with it the folder.
    const QStringList left =
        QDir(site.InstallPath(QStringLiteral("UpdateFiles")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // Upd_Main.exe itself is gone even in the stale row, since it is one of the downloads' names.
    const QStringList expectedLeft =
        staleUpdateFiles ? QStringList{QStringLiteral("notes.txt"), QStringLiteral("Upd_Main.exe.Xy12Ab")}
                         : QStringList();
    QCOMPARE(left, expectedLeft);
    // Without stale files the folder is left empty and removed. With them, both the folder and
    // those files stay.
    QCOMPARE(QFileInfo::exists(site.InstallPath(QStringLiteral("UpdateFiles"))), staleUpdateFiles);
    QVERIFY(seams.messages.isEmpty());
}

void WizardTest::otherStatesChangeNothing() {
    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    // Two components are planned, so the table has two rows and a third completion falls beyond
    // it.
    modCacher::UpdateMask = 3;
    SeamRecorder seams;
    frmStep3& page = Step3();
    page.show();
    const DownloadView before = ViewOf(page, 0);
    // Every state from icNone through icDisconnected, fed straight to the handler, must leave
    // every widget as it was.
    for (int state = kvo::inet::icNone; state <= kvo::inet::icDisconnected; ++state) {
        page.FTP_StateChanged(state);
        QCOMPARE(ViewOf(page, 0), before);
    }
    // The first of two completions moves the bar to 1 and does not start Waiter yet.
    page.FTP_StateChanged(kvo::inet::icResponseCompleted);
    QCOMPARE(ViewOf(page, 0).progress, 1);
    page.FTP_StateChanged(kvo::inet::icResponseCompleted);
    const DownloadView completed = ViewOf(page, 0);
    QCOMPARE(completed.progress, 2);
    QVERIFY(completed.waiterActive);
    page.FTP_StateChanged(kvo::inet::icResponseCompleted); // a count beyond the table
    QCOMPARE(ViewOf(page, 0), completed);
    // Waiter moves on to the install page when it fires, so it is stopped before the test ends.
    Child<QTimer>(page, "Waiter")->stop();
    QVERIFY(seams.messages.isEmpty());
}

void WizardTest::installsAndFinishes_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QStringList>("started");

    // Mask 3 installs Main.exe and Data.dll. With the box ticked, only Main.exe is started.
    QTest::newRow("mask 3") << 3 << true << QStringList{Main};
    // A new Updater.exe (bit 4) always starts Restart.exe after Main.exe. Unticking the box drops
    // only Main.exe.
    QTest::newRow("mask 4") << 4 << true << QStringList{Main, QStringLiteral("Restart.exe")};
    QTest::newRow("mask 4 unticked") << 4 << false << QStringList{QStringLiteral("Restart.exe")};
    QTest::newRow("mask 7") << 7 << true << QStringList{Main, QStringLiteral("Restart.exe")};
}

void WizardTest::installsAndFinishes() {
    QFETCH(int, mask);
    QFETCH(bool, ticked);
    QFETCH(QStringList, started);

    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    const QString components[] = {Main, Data, Updr};
    const QString downloads[] = {QStringLiteral("Upd_Main.exe"), QStringLiteral("Upd_Data.dll"),
                                 QStringLiteral("Upd_Updater.exe")};
    // Stages a signed download only for flagged components. i is the bit index: 0 for Main.exe, 1
    // for Data.dll, 2 for Updater.exe.
    for (int i = 0; i < 3; ++i) {
        if (mask & (1 << i))
            site.Install().WriteFile(
                QStringLiteral("UpdateFiles/") + downloads[i],
                site.Publisher().Sign(UpdateSite::NewPayload(components[i]), components[i]));
    }
    // The plan is set directly, so the install page runs without the check and download pages.
    modCacher::UpdateMask = qint16(mask);
    modCacher::SelfUpdatePending = (mask & 4) != 0;
    SeamRecorder seams;
    frmStep4& page = Step4();
    // Loading the install page runs the install, and Installed() reports whether it succeeded, all
    // before any button is pressed.
    QVERIFY(page.Installed());
    QVERIFY(seams.messages.isEmpty());

    // Main.exe and Data.dll are replaced in place. Each is new when its bit is set and old
    // otherwise, and no Upd_ copy is left beside it.
    for (int i = 0; i < 2; ++i) {
        const QByteArray expected =
            (mask & (1 << i)) ? UpdateSite::NewPayload(components[i]) : UpdateSite::OldPayload(components[i]);
        QVERIFY2(site.Read(components[i]) == expected, qPrintable(components[i]));
        QVERIFY(!QFile::exists(site.InstallPath(downloads[i])));
    }
    // Updater.exe itself stays old in every row. A new one is left staged next to it as
    // Upd_Updater.exe, readable as the new payload and executable.
    QCOMPARE(site.Read(Updr), UpdateSite::OldPayload(Updr));
    QCOMPARE(QFile::exists(site.InstallPath(downloads[2])), (mask & 4) != 0);
    if (mask & 4) {
        QVERIFY(site.Read(downloads[2]) == UpdateSite::NewPayload(Updr));
        QVERIFY(QFile::permissions(site.InstallPath(downloads[2])) & QFile::ExeOwner);
    }
    if (mask & 1)
        QVERIFY(QFile::permissions(site.InstallPath(Main)) & QFile::ExeOwner);
    // A successful install removes the UpdateFiles folder.
    QVERIFY(!QDir(site.InstallPath(QStringLiteral("UpdateFiles"))).exists());

    QCOMPARE(Child<QLabel>(page, "Label2")->text(),
             QStringLiteral("Zandrel 已经为您安装了最新的更新,请点击完成按钮退出更新程序."));
    auto* check = Child<QCheckBox>(page, "Check1");
    QCOMPARE(check->text(), QStringLiteral("退出后启动相应的Quorlen产品(Vexlo字体转换工具)"));
    // The start box is ticked by default, so rows marked ticked click nothing.
    QVERIFY(check->isChecked());
    page.show();
    if (!ticked)
        QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(Child<QPushButton>(page, "Command1")->text(), QStringLiteral("完成"));
    QTest::mouseClick(Child<QPushButton>(page, "Command1"), Qt::LeftButton);

    QStringList expectedPaths;
    for (const QString& name : started)
        expectedPaths << site.InstallPath(name);
    // SeamRecorder records started programs as full paths in the install folder, in the order they
    // were started.
    QCOMPARE(seams.startedPrograms, expectedPaths);
    QCOMPARE(seams.endCount, 1);
}

void WizardTest::finishStartsNothingWhenUntickedWithoutNewUpdater() {
    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    // Only Data.dll is planned and staged, so no new updater exists and nothing should be started
    // after the box is unticked.
    site.PutSignedDownload(Data);
    // A staged wizard left by an earlier run does not make this run start Restart.exe.
    site.Install().WriteFile(QStringLiteral("Upd_Updater.exe"), "left by an earlier run");
    modCacher::UpdateMask = 2;
    SeamRecorder seams;
    frmStep4& page = Step4();
    QVERIFY(page.Installed());
    page.show();
    // Unticks the start box and then presses Finish. Nothing is planned that would start
    // Restart.exe.
    QTest::mouseClick(Child<QCheckBox>(page, "Check1"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(page, "Command1"), Qt::LeftButton);
    QCOMPARE(seams.startedPrograms, QStringList());
    QCOMPARE(seams.endCount, 1);
}

void WizardTest::wholeUpdateIntoFolderWithBlanksOverStaleUpdateFiles() {
    // Installs into a path with blanks in both folder names, below the temporary install root.
    UpdateSite site({}, QStringLiteral("Program Files/Kvo converter"));
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    site.SetPages(Page("3"), Page("3"), Page("3"));
    for (const QString& c : {Main, Data, Updr})
        site.Publish(c, UpdateSite::NewPayload(c));
    // Before the run, UpdateFiles holds a leftover folder and a stale Upd_Data.dll. The download
    // replaces the stale file, and the folder stays.
    QDir().mkpath(site.InstallPath(QStringLiteral("UpdateFiles/old folder")));
    QFile stale(site.InstallPath(QStringLiteral("UpdateFiles/Upd_Data.dll")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();

    SeamRecorder seams;
    RunCheck(seams);
    RunDownloads(seams);
    QTRY_VERIFY_WITH_TIMEOUT(PageVisible(QStringLiteral("frmStep4")), FlowWaitMs);
    QVERIFY(seams.messages.isEmpty());
    QVERIFY(site.Read(Main) == UpdateSite::NewPayload(Main));
    QVERIFY(site.Read(Data) == UpdateSite::NewPayload(Data));
    QVERIFY(site.Read(QStringLiteral("Upd_Updater.exe")) == UpdateSite::NewPayload(Updr));
    QCOMPARE(site.Read(Updr), UpdateSite::OldPayload(Updr));
    // Only the unrelated folder is left in UpdateFiles after the install.
    QCOMPARE(QDir(site.InstallPath(QStringLiteral("UpdateFiles")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("old folder")});

    // Presses Finish with the box still ticked. With mask 7, both Main.exe and Restart.exe are
    // started, in that order.
    QTest::mouseClick(Child<QPushButton>(Step4(), "Command1"), Qt::LeftButton);
    QCOMPARE(seams.startedPrograms,
             (QStringList{site.InstallPath(Main), site.InstallPath(QStringLiteral("Restart.exe"))}));
    QCOMPARE(seams.endCount, 1);
}

void WizardTest::rejectedDownloadChangesNothing_data() {
    // Each row damages either the Data.dll release or the publisher key that deployment.ini gives.
    QTest::addColumn<QString>("tampering");
    QTest::newRow("one flipped byte") << QStringLiteral("flip");
    QTest::newRow("truncated file") << QStringLiteral("truncate");
    QTest::newRow("no trailer") << QStringLiteral("bare");
    QTest::newRow("signed for another component") << QStringLiteral("component");
    QTest::newRow("signed with another key") << QStringLiteral("key");
    QTest::newRow("missing publisher_key") << QStringLiteral("nokey");
    QTest::newRow("malformed publisher_key") << QStringLiteral("badkey");
}

void WizardTest::rejectedDownloadChangesNothing() {
    QFETCH(QString, tampering);

    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    // Main.exe and Updater.exe pass; Data.dll, in the middle of the install order, is the bad one.
    QByteArray data = site.Publisher().Sign(UpdateSite::NewPayload(Data), Data);
    if (tampering == QLatin1String("flip"))
        data[5000] = char(data[5000] ^ 0x20);
    else if (tampering == QLatin1String("truncate"))
        data.chop(1000);
    else if (tampering == QLatin1String("bare"))
        data = UpdateSite::NewPayload(Data);
    else if (tampering == QLatin1String("component"))
        data = site.Publisher().Sign(UpdateSite::NewPayload(Data), Main);
    else if (tampering == QLatin1String("key")) {
        // A second publisher has its own key pair, so its signature does not match the key in
        // deployment.ini.
        kvo::test::TestPublisher stranger;
        QVERIFY(stranger.IsValid());
        data = stranger.Sign(UpdateSite::NewPayload(Data), Data);
    } else if (tampering == QLatin1String("nokey"))
        site.WriteDeployment(QString());
    else if (tampering == QLatin1String("badkey"))
        site.WriteDeployment(site.Publisher().PublicKey().mid(3));
    // Each row must still have a release to stage. For nokey and badkey this is the good one
    // signed above.
    QVERIFY(!data.isEmpty());
    site.PutSignedDownload(Main);
    site.Install().WriteFile(QStringLiteral("UpdateFiles/Upd_Data.dll"), data);
    site.PutSignedDownload(Updr);
    // The baseline leaves out UpdateFiles, so only the rest of the install folder has to stay as
    // it was.
    QMap<QString, QByteArray> before = site.Snapshot();
    for (auto it = before.begin(); it != before.end();) {
        it = it.key().startsWith(QLatin1String("UpdateFiles/")) ? before.erase(it) : std::next(it);
    }

    modCacher::UpdateMask = 7;
    modCacher::SelfUpdatePending = true;
    SeamRecorder seams;
    frmStep4& page = Step4();

    // The refusal comes before any replacement. The snapshot matches even though Main.exe comes
    // first and is valid.
    QVERIFY(!page.Installed());
    QCOMPARE(site.Snapshot(), before);
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].title, QStringLiteral("出现错误"));
    QCOMPARE(seams.messages[0].icon, MsgIcon::Critical);
    // True for nokey and badkey but not for key, where the fault lies in the file's signature. Key
    // rows name publisher_key in the message, the others name Data.dll.
    const bool keyProblem = tampering.endsWith(QLatin1String("key")) && tampering != QLatin1String("key");
    QVERIFY2(seams.messages[0].text.contains(keyProblem ? QStringLiteral("publisher_key") : Data),
             qPrintable(seams.messages[0].text));
    QCOMPARE(seams.endCount, 1);
    QVERIFY(seams.startedPrograms.isEmpty());
}

void WizardTest::networkFaultStopsWithMessage_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("connection dropped mid-file") << QStringLiteral("drop");
    QTest::newRow("missing remote file") << QStringLiteral("missing");
    QTest::newRow("wrong password") << QStringLiteral("password");
    QTest::newRow("server never answers") << QStringLiteral("silent");
}

void WizardTest::networkFaultStopsWithMessage() {
    QFETCH(QString, fault);

    FtpServer::Options options;
    // The server cuts the connection partway through, after 50000 bytes, which is less than one
    // payload of 200000.
    if (fault == QLatin1String("drop"))
        options.dropAfterBytes = 50000;
    options.silent = fault == QLatin1String("silent");
    UpdateSite site(options);
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    site.SetPages(Page("1"), Page("1"), Page("0"));
    site.Publish(Main, UpdateSite::NewPayload(Main));
    // In the missing row Data.dll is never published, so the second fetch finds nothing.
    if (fault != QLatin1String("missing"))
        site.Publish(Data, UpdateSite::NewPayload(Data));
    // Puts "wrong" in front of the real password, so the login fails while the rest of the file
    // stays the same.
    if (fault == QLatin1String("password")) {
        QString ini = QString::fromUtf8(site.Read(QStringLiteral("deployment.ini")));
        site.Install().WriteFile(
            QStringLiteral("deployment.ini"),
            ini.replace(QStringLiteral("ftp_password="), QStringLiteral("ftp_password=wrong")).toUtf8());
    }
    // Taken after the password edit, so the edited deployment.ini is part of what must stay
    // unchanged.
    const QMap<QString, QByteArray> before = site.Snapshot();

    SeamRecorder seams;
    RunCheck(seams);
    QVERIFY(PageVisible(QStringLiteral("frmStep3")));
    // A short request timeout lets the silent server's row end well within the wait.
    Child<kvo::inet::Inet>(Step3(), "FTP")->SetRequestTimeout(2);
    RunDownloads(seams);

    QCOMPARE(seams.endCount, 1);
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].title, QStringLiteral("出现错误"));
    // Only the ending is fixed across rows. The start of the message differs with the fault.
    QVERIFY2(seams.messages[0].text.endsWith(
                 QStringLiteral("失败,请检查网络连接后重新运行更新程序.您的程序没有任何改动.")),
             qPrintable(seams.messages[0].text));
    // The FTP password from deployment.ini must not appear in the message shown to the user.
    QVERIFY(!seams.messages[0].text.contains(site.Ftp().Password()));
    QVERIFY(!LoadedPage(QStringLiteral("frmStep4")));
    QCOMPARE(site.Snapshot(), before);
    // UpdateFiles is gone, including anything that arrived before the fault.
    QVERIFY(!QDir(site.InstallPath(QStringLiteral("UpdateFiles"))).exists());
}

void WizardTest::boundedDownloadStopsWithMessage_data() {
    QTest::addColumn<QString>("fault");
    // The server paths retrieved before the stop, in order.
    QTest::addColumn<QStringList>("fetched");
    QTest::addColumn<QString>("text");
    const QString main = QStringLiteral("/Quorlen/Update/KVO/Main.exe");
    const QString data = QStringLiteral("/Quorlen/Update/KVO/Data.dll");
    // Main.exe arrives whole first, then Data.dll passes the bound.
    QTest::newRow("larger than the bound")
        << QStringLiteral("large") << QStringList{main, data}
        << QStringLiteral(
               "下载更新文件Data.dll失败,文件超过了64 MB的大小上限,下载已经停止.服务器上的文件可能有误."
               "您的程序没有任何改动.");
    // Every file trickles; the first one is given up.
    QTest::newRow("slower than the floor")
        << QStringLiteral("slow") << QStringList{main}
        << QStringLiteral("下载更新文件Main.exe失败,传输速度在60秒内平均低于每秒1 KB,下载已经停止."
                          "请检查网络连接后重新运行更新程序.您的程序没有任何改动.");
}

void WizardTest::boundedDownloadStopsWithMessage() {
    QFETCH(QString, fault);
    QFETCH(QStringList, fetched);
    QFETCH(QString, text);

    // The server keeps the size to itself, so the bound is held on what arrives; the trickle sends a
    // few hundred bytes a second.
    FtpServer::Options options;
    options.hideSize = true;
    if (fault == QLatin1String("slow"))
        options.bytesPerSecond = 256;
    UpdateSite site(options);
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    site.SetPages(Page("1"), Page("1"), Page("0"));
    site.Publish(Main, UpdateSite::NewPayload(Main));
    if (fault == QLatin1String("large"))
        QVERIFY(site.PublishSparse(Data, kvo::MaxReleaseFileSize + 1)); // the bound in force, one byte more
    else
        site.Publish(Data, UpdateSite::NewPayload(Data));
    const QMap<QString, QByteArray> before = site.Snapshot();

    SeamRecorder seams;
    RunCheck(seams);
    QVERIFY(PageVisible(QStringLiteral("frmStep3")));
    if (fault == QLatin1String("slow")) {
        // The floor of the deployment, over a window short enough for a test.
        auto* ftp = Child<kvo::inet::Inet>(Step3(), "FTP");
        // Keeps the deployment's minimum rate but checks it over a window of 3, while the message
        // text still speaks of 60 seconds.
        ftp->SetTransferFloor(kvo::MinTransferBytesPerSecond, 3);
    }
    RunDownloads(seams);

    QCOMPARE(seams.endCount, 1);
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].title, QStringLiteral("出现错误"));
    QCOMPARE(seams.messages[0].icon, MsgIcon::Critical);
    QCOMPARE(seams.messages[0].text, text);
    // The large row fetches both files and stops during Data.dll. The slow row gives up on
    // Main.exe alone.
    QCOMPARE(site.Ftp().RetrievedPaths(), fetched);
    QVERIFY(!LoadedPage(QStringLiteral("frmStep4")));
    QCOMPARE(site.Snapshot(), before);
    // Neither row leaves UpdateFiles behind.
    QVERIFY(!QFileInfo::exists(site.InstallPath(QStringLiteral("UpdateFiles"))));
}

void WizardTest::withoutAValidPublisherKeyNoTransferStarts_data() {
    QTest::addColumn<QString>("key");
    // A null key removes the publisher_key line from deployment.ini altogether.
    QTest::newRow("no key") << QString();
    // A line whose value is not a valid minisign key.
    QTest::newRow("not a minisign key") << QStringLiteral("RWQnot-a-key");
}

void WizardTest::withoutAValidPublisherKeyNoTransferStarts() {
    QFETCH(QString, key);

    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    site.SetPages(Page("1"), Page("1"), Page("1"));
    for (const QString& c : {Main, Data, Updr})
        site.Publish(c, UpdateSite::NewPayload(c));
    // Rewrites deployment.ini with the servers still in place but with this row's key.
    site.WriteDeployment(key);
    const QMap<QString, QByteArray> before = site.Snapshot();

    SeamRecorder seams;
    RunCheck(seams);
    QVERIFY(PageVisible(QStringLiteral("frmStep3")));
    QVERIFY(seams.messages.isEmpty()); // the check page reads no key
    // Every transfer goes through the page's FTP control, which is busy from its start until it has
    // reported its last state.
    auto* ftp = Child<kvo::inet::Inet>(Step3(), "FTP");
    // Records every state change of the FTP control, so any transfer that started would show up
    // here.
    QSignalSpy transferStates(ftp, &kvo::inet::Inet::StateChanged);
    QTest::mouseClick(Child<QPushButton>(Step3(), "btnSetup"), Qt::LeftButton);

    // The refusal is synchronous: the message is already there when the click returns, with no
    // event loop run in between.
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].title, QStringLiteral("出现错误"));
    QCOMPARE(seams.messages[0].icon, MsgIcon::Critical);
    QCOMPARE(
        seams.messages[0].text,
        QStringLiteral("部署设置中没有有效的发布者公钥(publisher_key),无法验证更新文件,因此没有下载任何更新."
                       "您的程序没有任何改动."));
    QCOMPARE(seams.endCount, 1);
    // A transfer started anyway would have run to its end by the time the control is idle again.
    QTRY_VERIFY_WITH_TIMEOUT(!ftp->StillExecuting(), FlowWaitMs);
    QCOMPARE(transferStates.size(), 0);
    QCOMPARE(site.Ftp().RetrievedPaths(), QStringList());
    // Label3, which is shown once downloads run, stays hidden.
    QVERIFY(!Child<QLabel>(Step3(), "Label3")->isVisible());
    QCOMPARE(site.Snapshot(), before);
    QVERIFY(!QFileInfo::exists(site.InstallPath(QStringLiteral("UpdateFiles"))));
}

void WizardTest::linkedUpdateFilesAndStagedNamesAreNeverFollowed() {
    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    site.SetPages(Page("1"), Page("1"), Page("1"));
    for (const QString& c : {Main, Data, Updr})
        site.Publish(c, UpdateSite::NewPayload(c));
    // UpdateFiles and a staged name point outside the install folder, at files under the names the
    // wizard writes and deletes.
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    // Listed in the order entryList sorts them by name ignoring case, so the comparison below
    // needs no extra sort.
    const QStringList outsideNames{QStringLiteral("precious.txt"), QStringLiteral("Upd_Data.dll"),
                                   QStringLiteral("Upd_Main.exe"), QStringLiteral("Upd_Updater.exe")};
    for (const QString& name : outsideNames) {
        QFile file(outside.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("outside: " + name.toUtf8());
    }
    // UpdateFiles becomes a link to the outside folder, and Upd_Main.exe next to the programs
    // links to precious.txt.
    QVERIFY(QFile::link(outside.path(), site.InstallPath(QStringLiteral("UpdateFiles"))));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("precious.txt")),
                        site.InstallPath(QStringLiteral("Upd_Main.exe"))));

    SeamRecorder seams;
    RunCheck(seams);
    RunDownloads(seams);
    QTRY_VERIFY_WITH_TIMEOUT(PageVisible(QStringLiteral("frmStep4")), FlowWaitMs);
    QVERIFY2(seams.messages.isEmpty(), seams.messages.isEmpty() ? "" : qPrintable(seams.messages[0].text));

    // The outside folder keeps the same file names and the same bytes.
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase), outsideNames);
    for (const QString& name : outsideNames) {
        QFile file(outside.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "outside: " + name.toUtf8());
    }
    // Every component still installs from the server's releases.
    QVERIFY(site.Read(Main) == UpdateSite::NewPayload(Main));
    QVERIFY(site.Read(Data) == UpdateSite::NewPayload(Data));
    QVERIFY(site.Read(QStringLiteral("Upd_Updater.exe")) == UpdateSite::NewPayload(Updr));
    // exists() follows the link, and isSymLink checks the link itself, so together they show that
    // the UpdateFiles link was removed, not left dangling.
    QVERIFY(!QFileInfo::exists(site.InstallPath(QStringLiteral("UpdateFiles"))));
    QVERIFY(!QFileInfo(site.InstallPath(QStringLiteral("UpdateFiles"))).isSymLink());
}

void WizardTest::partialInstallNamesTheComponentsAlreadyNew_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");
    // Everything was checked, Main.exe is replaced, and only then a folder takes Data.dll's name: it is
    // named.
    QTest::newRow("folder under Data.dll after Main.exe was replaced")
        << QStringLiteral("folder")
        << QStringLiteral(
               "安装更新时无法写入或替换Data.dll,%1处有一个文件夹挡住了它,更新没有完成.Main.exe已经"
               "更新为新版本,其余程序文件仍是原来的版本.安装文件夹中的每个程序文件仍然完整可用,"
               "请移走这个文件夹后重新运行更新程序.");
    // The new Data.dll is no longer the copy written when its turn comes, a fault the wizard cannot
    // tell the user more about.
    QTest::newRow("staged Data.dll replaced after Main.exe was replaced")
        << QStringLiteral("swap")
        << QStringLiteral("安装更新时无法写入或替换Data.dll,更新没有完成.Main.exe已经更新为新版本,"
                          "其余程序文件仍是原来的版本.安装文件夹中的每个程序文件仍然完整可用,"
                          "请关闭正在运行的程序后重新运行更新程序.");
}

void WizardTest::partialInstallNamesTheComponentsAlreadyNew() {
    QFETCH(QString, fault);
    QFETCH(QString, text);

    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    site.PutSignedDownload(Main);
    site.PutSignedDownload(Data);
    const QString dataPath = site.InstallPath(Data);
    // The folder row names the native path of Data.dll in its message. The swap row's message has
    // no path.
    if (fault == QLatin1String("folder"))
        text = text.arg(QDir::toNativeSeparators(dataPath));
    modCacher::UpdateMask = 3;
    SeamRecorder seams;
    {
        // Runs at every install step but acts only after Main.exe reports Replaced, so Main.exe is
        // already new when Data.dll's turn comes.
        ScopedStepObserver observer([&](InstallStep step, const Component& component) {
            if (step != InstallStep::Replaced || component.installedFile != Main)
                return;
            if (fault == QLatin1String("folder")) {
                // Data.dll is removed and a folder with content takes its name.
                QFile::remove(dataPath);
                QDir().mkpath(site.InstallPath(QStringLiteral("Data.dll/inside")));
            } else {
                // The staged Upd_Data.dll is replaced with other bytes after it was written.
                QFile::remove(site.InstallPath(QStringLiteral("Upd_Data.dll")));
                site.Install().WriteFile(QStringLiteral("Upd_Data.dll"), "not the copy written");
            }
        });
        // The observer lives only within this block, and its destructor clears it before the
        // checks below.
        QVERIFY(!Step4().Installed());
    }

    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].title, QStringLiteral("出现错误"));
    QCOMPARE(seams.messages[0].text, text);
    QVERIFY(site.Read(Main) == UpdateSite::NewPayload(Main));
    // In the folder row a folder now stands at Data.dll, so reading it gives <missing>. In the
    // swap row the old file stays.
    QCOMPARE(site.Read(Data),
             fault == QLatin1String("folder") ? QByteArray("<missing>") : UpdateSite::OldPayload(Data));
    QCOMPARE(seams.endCount, 1);
}

// The disk fails every sync once the staged copies stand whole and synced: the renames cannot be
// confirmed. The update is installed all the same, and the user is warned once that the programs may
// come back old after a power cut.
void WizardTest::anInstallTheDiskDoesNotConfirmIsInstalledWithAWarning() {
    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    site.PutSignedDownload(Main);
    site.PutSignedDownload(Data);
    modCacher::UpdateMask = 3;

    // The page is loaded in a child process, where the failing sync cannot reach the test's own files;
    // what it showed comes back as lines of text.
    const std::optional<std::string> report = kvo::test::InChild([] {
        QStringList lines;
        SeamRecorder seams;
        ScopedStepObserver observer([&](InstallStep step, const Component&) {
            // At the first ReplacementDue step, every later fsync in the child fails with EIO.
            // Because lines is no longer empty after that, the failure is armed only once.
            if (step == InstallStep::ReplacementDue && lines.isEmpty())
                lines << (kvo::test::FailFromNowOn({SYS_fsync, EIO}) ? QStringLiteral("fsync fails")
                                                                     : QStringLiteral("filter refused"));
        });
        // Loading the page runs the install. Its result and the end count are reported as text for
        // the parent to compare.
        lines << QStringLiteral("installed %1").arg(int(Step4().Installed()));
        lines << QStringLiteral("ended %1").arg(seams.endCount);
        for (const kvo::ui::MessageBoxCall& message : seams.messages)
            lines << QStringLiteral("icon %1, buttons %2, %3: %4")
                         .arg(int(message.icon))
                         .arg(int(message.buttons))
                         .arg(message.title, message.text);
        return lines.join(QLatin1Char('\n')).toStdString();
    });
    QVERIFY2(report, "the child did not end");
    // Rebuilds the child's line format: icon and buttons as integers, then title and text.
    const QString warning =
        QStringLiteral(
            "icon %1, buttons %2, 出现错误: 更新已经安装,但是磁盘没有确认安装文件夹%3中的更改已经写入."
            "如果计算机在写入完成之前断电,程序文件可能恢复为原来的版本,每个程序文件仍然完整可用."
            "请检查这个磁盘.")
            .arg(int(MsgIcon::Exclamation))
            .arg(int(kvo::ui::MsgButtons::Ok))
            .arg(QDir::toNativeSeparators(site.InstallFolder()));
    // The failure was armed, the install succeeded, the wizard did not end, and exactly one
    // warning was shown.
    QCOMPARE(QString::fromStdString(*report).split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("fsync fails"), QStringLiteral("installed 1"),
                          QStringLiteral("ended 0"), warning}));
    // Seen from the parent process: both programs are new and neither staged copy remains.
    QVERIFY(site.Read(Main) == UpdateSite::NewPayload(Main));
    QVERIFY(site.Read(Data) == UpdateSite::NewPayload(Data));
    QVERIFY(!QFile::exists(site.InstallPath(QStringLiteral("Upd_Main.exe"))));
    QVERIFY(!QFile::exists(site.InstallPath(QStringLiteral("Upd_Data.dll"))));
}

void WizardTest::knownObstacleReplacesNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("obstacle"); // what the message names, empty for none
    QTest::addColumn<QString>("text");
    const QString named = QStringLiteral(
        "安装更新时无法写入或替换Data.dll,%1处有一个文件夹挡住了它,更新没有完成.安装文件夹中的每个程序文件"
        "仍然完整可用,请移走这个文件夹后重新运行更新程序.");
    // The staged copy of Data.dll cannot take its name beside the programs.
    QTest::newRow("folder with files at Upd_Data.dll")
        << QStringLiteral("staged") << QStringLiteral("Upd_Data.dll") << named;
    // The staged copy could not be renamed over Data.dll.
    QTest::newRow("folder with files at Data.dll") << QStringLiteral("installed") << Data << named;
    // The new Data.dll cannot be written at all.
    QTest::newRow("write refused") << QStringLiteral("write") << QString()
                                   << QStringLiteral(
                                          "安装更新时无法写入或替换Data.dll,更新没有完成.安装文件夹中的每个"
                                          "程序文件仍然完整可用,请关闭正在运行的程序后重新运行更新程序.");
}

// Whatever can be known to stop the install before the first program is replaced stops it there: no
// program is new, no staged copy is left behind, and the message names the cause.
void WizardTest::knownObstacleReplacesNothing() {
    QFETCH(QString, fault);
    QFETCH(QString, obstacle);
    QFETCH(QString, text);

    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    site.PutSignedDownload(Main);
    // Twice the size of the others, so that a bound between them stops only this one.
    site.Install().WriteFile(QStringLiteral("UpdateFiles/Upd_Data.dll"),
                             site.Publisher().Sign(UpdateSite::NewPayload(Data).repeated(2), Data));
    site.PutSignedDownload(Updr);
    // The installed row removes Data.dll so a folder can stand under that name.
    if (fault == QLatin1String("installed"))
        QVERIFY(QFile::remove(site.InstallPath(Data)));
    if (!obstacle.isEmpty()) {
        // The folder holds a user file. strayFolderUnderAWizardsName shows that an empty folder is
        // no obstacle.
        site.Install().WriteFile(obstacle + QStringLiteral("/notes.txt"), "the user's");
        text = text.arg(QDir::toNativeSeparators(site.InstallPath(obstacle)));
    }
    QMap<QString, QByteArray> before = site.Snapshot();
    for (auto it = before.begin(); it != before.end();)
        it = it.key().startsWith(QLatin1String("UpdateFiles/")) ? before.erase(it) : std::next(it);
    modCacher::UpdateMask = 7;
    modCacher::SelfUpdatePending = true;
    SeamRecorder seams;
    {
        // No file of this process may grow beyond the bound: a write past it fails (EFBIG) instead of
        // ending the process.
        std::optional<FileSizeLimit> limit;
        if (fault == QLatin1String("write")) {
            // The limit is one and a half payloads, about 300000 bytes. Signed Main.exe and
            // Updater.exe fit under it; Data.dll's doubled payload does not.
            limit.emplace(UpdateSite::NewPayload(Data).size() * 3 / 2);
            QVERIFY(limit->Active());
        }
        // The limit ends with this block, before the snapshot below reads any files.
        QVERIFY(!Step4().Installed());
    }

    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].title, QStringLiteral("出现错误"));
    QCOMPARE(seams.messages[0].icon, MsgIcon::Critical);
    QCOMPARE(seams.messages[0].text, text);
    QCOMPARE(seams.endCount, 1);
    // Every program as it was, and nothing staged: the staged copies written are gone again.
    QCOMPARE(site.Snapshot(), before);
}

void WizardTest::missingWriteRightsAreNamed_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    // UpdateFiles cannot be made in the install folder.
    QTest::newRow("download page")
        << QStringLiteral("download")
        << QStringLiteral("无法保存下载的更新文件Main.exe,没有写入文件夹%1的权限,请取得这个文件夹的写入权限后"
                          "重新运行更新程序.您的程序没有任何改动.");
    // The downloads are in, the new programs cannot be written beside the old ones.
    QTest::newRow("install page") << QStringLiteral("install")
                                  << QStringLiteral("安装更新时无法写入或替换Main.exe,没有写入文件夹%1的权限,"
                                                    "更新没有完成.安装文件夹中的每个程序文件仍然完整可用,"
                                                    "请取得这个文件夹的写入权限后重新运行更新程序.");
}

// An install folder the wizard may not write (as for a user without the rights for it): the message
// names the folder and the missing rights, and nothing is replaced.
void WizardTest::missingWriteRightsAreNamed() {
    QFETCH(QString, page);
    QFETCH(QString, text);

    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    site.SetPages(Page("1"), Page("1"), Page("0"));
    for (const QString& c : {Main, Data})
        site.Publish(c, UpdateSite::NewPayload(c));
    SeamRecorder seams;
    // The download row stops at the download page. The install row stages both downloads and plans
    // mask 3 instead.
    if (page == QLatin1String("download")) {
        RunCheck(seams);
        QVERIFY(PageVisible(QStringLiteral("frmStep3")));
    } else {
        for (const QString& c : {Main, Data})
            site.Install().WriteFile(QStringLiteral("UpdateFiles/Upd_") + c,
                                     site.Publisher().Sign(UpdateSite::NewPayload(c), c));
        modCacher::UpdateMask = 3;
    }
    QMap<QString, QByteArray> before = site.Snapshot();
    for (auto it = before.begin(); it != before.end();)
        it = it.key().startsWith(QLatin1String("UpdateFiles/")) ? before.erase(it) : std::next(it);

    // Encoded for the file system, because chmod takes the raw path.
    const QByteArray folder = QFile::encodeName(site.InstallFolder());
    // Mode 0555 makes the install folder read-only for everyone. root gets past that unless its
    // overrides are dropped.
    QVERIFY(::chmod(folder.constData(), 0555) == 0);
    bool withoutOverride = false;
    {
        // Drops the overrides on this thread only, while the click or page load runs. The wizard's
        // file work in both rows happens within that call.
        WithoutPermissionOverride thread;
        withoutOverride = thread.Active();
        if (page == QLatin1String("download"))
            QTest::mouseClick(Child<QPushButton>(Step3(), "btnSetup"), Qt::LeftButton);
        else
            Step4();
    }
    // The rights are restored before any check can fail and return, so the temporary folder can
    // still be removed.
    QVERIFY(::chmod(folder.constData(), 0700) == 0);
    // Checked only now, so a missing capability still restores the folder's mode first.
    QVERIFY(withoutOverride);

    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].title, QStringLiteral("出现错误"));
    QCOMPARE(seams.messages[0].icon, MsgIcon::Critical);
    QCOMPARE(seams.messages[0].text, text.arg(QDir::toNativeSeparators(site.InstallFolder())));
    QCOMPARE(seams.endCount, 1);
    // Neither row fetches anything: the download row fails before its first transfer.
    QCOMPARE(site.Ftp().RetrievedPaths(), QStringList());
    QCOMPARE(site.Snapshot(), before);
}

// A later download whose place cannot be made ready ends the wizard while the first transfer still
// runs: that transfer is ended before the clean-up, so nothing it would bring lands afterwards.
void WizardTest::aFailedPreparationEndsTheRunningTransfer() {
    QTemporaryDir control;
    QVERIFY(control.isValid());
    const QString release = control.filePath(QStringLiteral("release"));
    FtpServer::Options options;
    // The server holds the first transfer until a file exists at this path.
    options.holdFirstUntil = release;
    UpdateSite site(options);
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    site.SetPages(Page("1"), Page("1"), Page("0"));
    for (const QString& c : {Main, Data})
        site.Publish(c, UpdateSite::NewPayload(c));
    // Data.dll's download has no place: a folder of the user's stands under its name.
    site.Install().WriteFile(QStringLiteral("UpdateFiles/Upd_Data.dll/notes.txt"), "the user's");

    SeamRecorder seams;
    RunCheck(seams);
    QVERIFY(PageVisible(QStringLiteral("frmStep3")));
    // Main.exe's transfer starts and waits for the server; Data.dll's preparation fails right after.
    QTest::mouseClick(Child<QPushButton>(Step3(), "btnSetup"), Qt::LeftButton);
    // The message is there right after the click, while Main.exe is still held by the server.
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(
        seams.messages[0].text,
        QStringLiteral("无法保存下载的更新文件Data.dll,%1处有一个文件夹挡住了它,请移走这个文件夹后重新运行"
                       "更新程序.您的程序没有任何改动.")
            .arg(QDir::toNativeSeparators(site.InstallPath(QStringLiteral("UpdateFiles/Upd_Data.dll")))));
    QCOMPARE(seams.endCount, 1);

    // Only now does the server send Main.exe: a transfer still running would bring it in.
    QFile go(release);
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    // The FTP control may already be gone with its page, hence the null check before asking
    // whether it still runs.
    QTRY_VERIFY_WITH_TIMEOUT(!Child<kvo::inet::Inet>(Step3(), "FTP") ||
                                 !Child<kvo::inet::Inet>(Step3(), "FTP")->StillExecuting(),
                             FlowWaitMs);
    // Only the user's folder is left in UpdateFiles. No Upd_Main.exe arrived after the wizard
    // ended.
    QCOMPARE(QDir(site.InstallPath(QStringLiteral("UpdateFiles")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Upd_Data.dll")});
    // The user's folder and its file stay untouched through the clean-up.
    QCOMPARE(site.Read(QStringLiteral("UpdateFiles/Upd_Data.dll/notes.txt")), QByteArray("the user's"));
    QCOMPARE(site.Read(Main), UpdateSite::OldPayload(Main));
}

void WizardTest::linksPlantedDuringTheDownloadsAreNeverFollowed_data() {
    QTest::addColumn<QString>("attack");
    // While Main.exe downloads, links go where Data.dll and Updater.exe will arrive.
    QTest::newRow("links at the later downloads' names") << QStringLiteral("names");
    // While Main.exe downloads, UpdateFiles is moved aside and a link to another folder takes its name.
    QTest::newRow("UpdateFiles swapped for a link") << QStringLiteral("folder");
}

void WizardTest::linksPlantedDuringTheDownloadsAreNeverFollowed() {
    QFETCH(QString, attack);

    QTemporaryDir control, outside;
    QVERIFY(control.isValid() && outside.isValid());
    const QString release = control.filePath(QStringLiteral("release"));
    FtpServer::Options options;
    options.holdFirstUntil = release;
    UpdateSite site(options);
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    site.SetPages(Page("1"), Page("1"), Page("1"));
    for (const QString& c : {Main, Data, Updr})
        site.Publish(c, UpdateSite::NewPayload(c));
    // Outside the install folder: a file to protect, and authentic releases of other bytes under the
    // downloads' names, which must not be installed either.
    QMap<QString, QByteArray> outsideFiles{{QStringLiteral("precious.txt"), "outside the install folder"}};
    for (const QString& c : {Main, Data, Updr})
        outsideFiles.insert(QStringLiteral("Upd_") + c,
                            site.Publisher().Sign("outside " + UpdateSite::NewPayload(c), c));
    for (auto it = outsideFiles.begin(); it != outsideFiles.end(); ++it) {
        QFile file(outside.filePath(it.key()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }

    SeamRecorder seams;
    RunCheck(seams);
    QVERIFY(PageVisible(QStringLiteral("frmStep3")));
    QTest::mouseClick(Child<QPushButton>(Step3(), "btnSetup"), Qt::LeftButton);
    // The server holds Main.exe, the first download, until the links are in place.
    QTRY_VERIFY_WITH_TIMEOUT(!site.Ftp().RetrievedPaths().isEmpty(), FlowWaitMs);
    const QString updateFiles = site.InstallPath(QStringLiteral("UpdateFiles"));
    if (attack == QLatin1String("names")) {
        // In the names row, Upd_Data.dll links to precious.txt and Upd_Updater.exe links to an
        // outside release.
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("precious.txt")),
                            QDir(updateFiles).filePath(QStringLiteral("Upd_Data.dll"))));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("Upd_Updater.exe")),
                            QDir(updateFiles).filePath(QStringLiteral("Upd_Updater.exe"))));
    } else {
        // In the folder row, the real UpdateFiles is moved to "moved aside" and a link takes its
        // name.
        QVERIFY(QDir().rename(updateFiles, site.InstallPath(QStringLiteral("moved aside"))));
        QVERIFY(QFile::link(outside.path(), updateFiles));
    }
    QFile go(release);
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    // Releases the held transfer and waits for the install page or for the wizard to end.
    QTRY_VERIFY_WITH_TIMEOUT(PageVisible(QStringLiteral("frmStep4")) || seams.endCount > 0, FlowWaitMs);
    QVERIFY2(seams.messages.isEmpty(), seams.messages.isEmpty() ? "" : qPrintable(seams.messages[0].text));

    // Everything installed came from the server, through the folder the wizard opened.
    QVERIFY(site.Read(Main) == UpdateSite::NewPayload(Main));
    QVERIFY(site.Read(Data) == UpdateSite::NewPayload(Data));
    QVERIFY(site.Read(QStringLiteral("Upd_Updater.exe")) == UpdateSite::NewPayload(Updr));
    // Nothing outside was written, deleted or added.
    QStringList outsideNow =
        QDir(outside.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    // QMap keys come sorted, so the listing is sorted to match them.
    outsideNow.sort();
    QCOMPARE(outsideNow, QStringList(outsideFiles.keys()));
    for (auto it = outsideFiles.begin(); it != outsideFiles.end(); ++it) {
        QFile file(outside.filePath(it.key()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll() == it.value(), qPrintable(it.key()));
    }
    // The links went as links.
    QVERIFY(!QFileInfo(updateFiles).isSymLink());
    QVERIFY(!QFileInfo::exists(updateFiles));
}

void WizardTest::strayFolderUnderAWizardsName_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("text"); // empty: the update succeeds
    const QString staged = QStringLiteral(
        "安装更新时无法写入或替换Main.exe,%1处有一个文件夹挡住了它,更新没有完成.安装文件夹中的每个程序文件"
        "仍然完整可用,请移走这个文件夹后重新运行更新程序.");
    const QString download =
        QStringLiteral("无法保存下载的更新文件Main.exe,%1处有一个文件夹挡住了它,请移走这个文件夹后重新运行"
                       "更新程序.您的程序没有任何改动.");
    // An empty folder at either name is no obstacle. With a file inside, it stops the run: at the
    // staged name on the install page, in UpdateFiles on the download page.
    QTest::newRow("empty, beside the programs") << QStringLiteral("Upd_Main.exe") << true << QString();
    QTest::newRow("with a file, beside the programs") << QStringLiteral("Upd_Main.exe") << false << staged;
    QTest::newRow("empty, in UpdateFiles") << QStringLiteral("UpdateFiles/Upd_Main.exe") << true << QString();
    QTest::newRow("with a file, in UpdateFiles")
        << QStringLiteral("UpdateFiles/Upd_Main.exe") << false << download;
}

void WizardTest::strayFolderUnderAWizardsName() {
    QFETCH(QString, folder);
    QFETCH(bool, empty);
    QFETCH(QString, text);

    UpdateSite site;
    QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
    site.SetPages(Page("1"), Page("0"), Page("0"));
    site.Publish(Main, UpdateSite::NewPayload(Main));
    const QString stray = site.InstallPath(folder);
    QVERIFY(QDir().mkpath(stray));
    if (!empty)
        site.Install().WriteFile(folder + QStringLiteral("/notes.txt"), "the user's");

    SeamRecorder seams;
    RunCheck(seams);
    RunDownloads(seams);

    // On success, Main.exe is new and the empty stray folder is gone.
    if (text.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(PageVisible(QStringLiteral("frmStep4")), FlowWaitMs);
        QVERIFY2(seams.messages.isEmpty(),
                 seams.messages.isEmpty() ? "" : qPrintable(seams.messages[0].text));
        QVERIFY(site.Read(Main) == UpdateSite::NewPayload(Main));
        QVERIFY(!QFileInfo::exists(stray));
        return;
    }
    QCOMPARE(seams.endCount, 1);
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].title, QStringLiteral("出现错误"));
    QCOMPARE(seams.messages[0].text, text.arg(QDir::toNativeSeparators(stray)));
    QCOMPARE(site.Read(Main), UpdateSite::OldPayload(Main));
    // The user's file inside the stray folder is left as it was.
    QCOMPARE(site.Read(folder + QStringLiteral("/notes.txt")), QByteArray("the user's"));
}

// Creates the application object that the widgets need, then runs every private slot in order,
// calling init and cleanup around each one.
QTEST_MAIN(WizardTest)
#include "WizardTest.moc"
