// The skin selector on a temporary install folder: listing, thumbnail and description, Apply and OK on
// the real main window, the download page and the skin package button.
#include "main/SkinLayout.h"
#include "main/frmImport.h"
#include "main/frmMain.h"
#include "main/frmSkinSel.h"
#include "main/modCacher.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Twips.h"
#include "tests/skins/SkinTestFiles.h"
#include "tests/support/FifoTrap.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <dirent.h>
#include <memory>

using namespace kvo;
using ui::MsgIcon;

namespace {

// Three colours far apart, so NearColor can tell which picture reached the main window or the
// thumbnail.
const QColor BlueColor(0x20, 0x40, 0xe0);
const QColor AbColor(0xe0, 0x40, 0x20);
const QColor ThumbColor(0x10, 0xc0, 0xc0);
// 蓝色 (GB2312) and 囧喆 (GBK extension) and a CR LF, in code page 936.
const QByteArray BlueDescription("\xC0\xB6\xC9\xAB\r\n\x87\xE5\x86\xB4", 10);
// The text DecodeDescription must give for the ten bytes above: six characters, counting CR and
// LF.
const QString BlueDescriptionText = QStringLiteral("蓝色\r\n囧喆");

// What becomes of a skin's picture between the listing and Apply or OK.
enum class AfterListing { Kept, Removed, Pipe, Folder };

// Reads a value back from the "kvo" / "skin" settings section, to see what Apply, OK or m8 stored.
QString Stored(const QString& key) {
    return settings::GetSetting("kvo", "skin", key);
}

// Windows closed with deleteLater are destroyed only when deferred deletes run. Tests call this
// before counting windows or checking that a QPointer went null.
void ProcessDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts top-level widgets by object name, to catch a second selector or import window.
int OpenWindows(const QString& name) {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->objectName() == name ? 1 : 0;
    return count;
}

} // namespace

// Lets the enum travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(AfterListing)

class SkinSelectorTest : public QObject {
    Q_OBJECT

private:
    // install_, seams_ and window_ are rebuilt by init for every test and torn down by cleanup in
    // its own order.
    std::unique_ptr<test::TempInstall> install_;
    // The tests read the recorded message boxes and opened addresses from here, and set whether
    // opening an address succeeds.
    std::unique_ptr<test::SeamRecorder> seams_;
    std::unique_ptr<frmMain> window_;
    // A QPointer, so it turns null once the selector is deleted after closing itself.
    QPointer<frmSkinSel> selector_;

    // Blue has a picture, a 40 x 30 JPEG thumbnail and a description. a.b has only its picture,
    // which serves the cases of a skin without a thumbnail or description.
    void WriteSkins() {
        install_->WriteFile("Skin/Blue.skn", test::PictureBytes(BlueColor));
        install_->WriteFile("Skin/Blue_pic.snp", test::PictureBytes(ThumbColor, QSize(40, 30), "JPEG"));
        install_->WriteFile("Skin/Blue_con.snc", BlueDescription);
        install_->WriteFile("Skin/a.b.skn", test::PictureBytes(AbColor, QSize(636, 536), "JPEG"));
    }

    // Opens the selector through the main window's m9 action. Instance is null when the selector
    // closed itself while opening.
    frmSkinSel* OpenSelector() {
        window_->m9()->trigger();
        selector_ = frmSkinSel::Instance();
        return selector_;
    }

    template <typename T> T* Child(const char* name) const {
        // qFatal stops the run at once, since every later step would use the missing control.
        T* child = selector_ ? selector_->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        if (!child)
            qFatal("no control %s", name);
        return child;
    }

    // Finds the row by its full item text, prefix included, expects exactly one match, and clicks
    // its centre on the viewport, so selection takes the same mouse path a user would.
    void Select(const QString& skin) {
        QListWidget* list = Child<QListWidget>("List");
        const QList<QListWidgetItem*> items =
            list->findItems(QStringLiteral("【皮肤】:") + skin, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        QCOMPARE(list->currentItem(), items.first());
    }

    void Click(const char* button) { QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton); }

    // Samples pixel (10, 10) of the main window's skin image, to compare against a skin colour.
    QRgb Image1Pixel() const { return window_->Image1()->pixmap().toImage().pixel(10, 10); }

    // m8 turns the skin function on. The OK and Apply tests rely on it having stored "enable" as
    // "1".
    void SwitchSkinsOn() {
        window_->m8()->trigger();
        QVERIFY(SkinEnabled);
    }

private slots:
    // SkinEnabled is global, so it is reset before each main window is built. Otherwise one test's
    // switch would leak into the next.
    void init() {
        install_ = std::make_unique<test::TempInstall>();
        seams_ = std::make_unique<test::SeamRecorder>();
        SkinEnabled = false;
        window_ = std::make_unique<frmMain>();
    }

    void cleanup() {
        // Delete the import window and the selector first, and run deferred deletes, before the
        // main window goes. The install folder is removed last.
        if (frmImport* import = frmImport::Instance())
            delete import;
        delete selector_.data();
        ProcessDeletes();
        window_.reset();
        seams_.reset();
        // The selector made the folder Skin the current folder; leave it before it is removed.
        QDir::setCurrent(QDir::tempPath());
        install_.reset();
    }

    // Red.SKN, the hidden file and the folder are all in the folder but must not be listed. The
    // expectation again follows readdir order.
    void listsTheSkinsOfTheFolderInFileSystemOrder() {
        WriteSkins();
        install_->WriteFile("Skin/Red.SKN", test::PictureBytes(Qt::red));
        install_->WriteFile("Skin/.Hidden.skn", test::PictureBytes(Qt::red));
        QVERIFY(QDir().mkpath(install_->Path("Skin/Green.skn")));

        QVERIFY(OpenSelector());
        QVERIFY(selector_->isVisible());
        QCOMPARE(selector_->windowTitle(), QStringLiteral("皮肤选择器"));

        QStringList expected;
        DIR* dir = opendir(QFile::encodeName(install_->Path("Skin")).constData());
        QVERIFY(dir);
        while (const dirent* entry = readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name == "Blue.skn" || name == "a.b.skn")
                expected.append(QStringLiteral("【皮肤】:") + name.chopped(4));
        }
        closedir(dir);

        QStringList items;
        QListWidget* list = Child<QListWidget>("List");
        for (int row = 0; row < list->count(); ++row)
            items.append(list->item(row)->text());
        QCOMPARE(items, expected);
        QCOMPARE(items.size(), 2);
        QVERIFY(seams_->messages.isEmpty());
        // The folder Skin stays the current folder of the process.
        QCOMPARE(QDir::currentPath(), QDir(install_->Path("Skin")).canonicalPath());
    }

    void anEmptyFolderListsNothingQuietly() {
        QVERIFY(QDir().mkpath(install_->Path("Skin")));
        QVERIFY(OpenSelector());
        QCOMPARE(Child<QListWidget>("List")->count(), 0);
        QVERIFY(seams_->messages.isEmpty());
    }

    // With no Skin folder, m9 shows two messages and the selector closes itself. The deferred
    // delete is run before windows are counted.
    void aMissingFolderGivesTwoMessagesAndClosesTheSelector() {
        window_->m9()->trigger();
        QCOMPARE(frmSkinSel::Instance(), nullptr);
        ProcessDeletes();
        QCOMPARE(OpenWindows("frmSkinSel"), 0);

        QCOMPARE(seams_->messages.size(), 2);
        QVERIFY(test::SameMessage(
            seams_->messages[0],
            QStringLiteral("没有找到皮肤目录!可能是您的程序文件夹下Skin目录被删除!请手动创建!"),
            MsgIcon::Information, QStringLiteral("出现错误")));
        QVERIFY(test::SameMessage(seams_->messages[1],
                                  QStringLiteral("?*程序出现严重错误,即将关闭错误的会话!"),
                                  MsgIcon::Exclamation, QStringLiteral("Error")));
        // The main window is not touched.
        QVERIFY(window_->Skin()->Tag().isEmpty());
        QVERIFY(!window_->Image1()->isHidden());
    }

    // A second m9 must reuse the open selector rather than build another.
    void m9ShowsTheSameSelectorAgain() {
        QVERIFY(QDir().mkpath(install_->Path("Skin")));
        frmSkinSel* first = OpenSelector();
        QVERIFY(first);
        window_->m9()->trigger();
        QCOMPARE(frmSkinSel::Instance(), first);
        QCOMPARE(OpenWindows("frmSkinSel"), 1);
    }

    // Before any selection the thumbnail area shows its text and the description area its
    // placeholder.
    void showsThumbnailAndDescriptionAndKeepsThemForASkinWithout() {
        WriteSkins();
        QVERIFY(OpenSelector());
        QLabel* pic = Child<QLabel>("Pic");
        QLabel* label3 = Child<QLabel>("Label3");
        QLabel* con = Child<QLabel>("Con");
        QVERIFY(pic->isHidden());
        QCOMPARE(label3->text(), QStringLiteral("该皮肤没有缩略图"));
        QVERIFY(!label3->isHidden());
        QCOMPARE(con->text(), QStringLiteral("该皮肤没有可用信息"));

        Select("Blue");
        QVERIFY(!pic->isHidden());
        QVERIFY(label3->isHidden());
        QVERIFY(pic->hasScaledContents());
        // The 40 x 30 thumbnail is stretched into a square of 1455 twips.
        QCOMPARE(pic->size(), ui::TwipsSize(1455, 1455));
        QVERIFY(test::NearColor(pic->pixmap().toImage().pixel(5, 5), ThumbColor));
        QVERIFY(test::NearColor(pic->grab().toImage().pixel(90, 90), ThumbColor)); // stretched to 97 x 97
        QCOMPARE(con->text(), BlueDescriptionText);
        const qint64 blueThumbnail = pic->pixmap().cacheKey();

        // a.b has neither thumbnail nor description. The same cacheKey shows the previous pixmap
        // is kept, not reloaded or cleared.
        Select("a.b");
        QVERIFY(!pic->isHidden());
        QCOMPARE(pic->pixmap().cacheKey(), blueThumbnail);
        QCOMPARE(con->text(), BlueDescriptionText);
        QVERIFY(seams_->messages.isEmpty());
    }

    // A thumbnail file that does not decode leaves the placeholder in place and raises no message.
    void aThumbnailThatIsNoPictureLeavesTheAreaAsItIs() {
        install_->WriteFile("Skin/Odd.skn", test::PictureBytes(BlueColor));
        install_->WriteFile("Skin/Odd_pic.snp", "no picture");
        QVERIFY(OpenSelector());
        Select("Odd");
        QVERIFY(Child<QLabel>("Pic")->isHidden());
        QVERIFY(!Child<QLabel>("Label3")->isHidden());
        QVERIFY(seams_->messages.isEmpty());
    }

    // With the skin function off, each button gives one notice. The image, the settings and the
    // selector all stay as they were.
    void applyWithTheSkinFunctionOffChangesNothing() {
        WriteSkins();
        QVERIFY(OpenSelector());
        Select("Blue");
        const qint64 before = window_->Image1()->pixmap().cacheKey();
        for (const char* button : {"Command1", "Command2"}) {
            seams_->messages.clear();
            Click(button);
            QCOMPARE(seams_->messages.size(), 1);
            QVERIFY(test::SameMessage(seams_->messages[0],
                                      QStringLiteral("对不起,您没有开启皮肤功能,请先在菜单开启皮肤功能!"),
                                      MsgIcon::Information, QStringLiteral("提示信息")));
        }
        QCOMPARE(window_->Image1()->pixmap().cacheKey(), before);
        QVERIFY(Stored("enable").isEmpty());
        QVERIFY(Stored("skinpic").isEmpty());
        QCOMPARE(frmSkinSel::Instance(), selector_.data());
        QVERIFY(selector_->isVisible());
    }

    // Apply shows the skin in the main window but writes no "skinpic", and the selector stays
    // open.
    void applyPutsTheSkinIntoTheMainWindowAndStoresNothing() {
        WriteSkins();
        SwitchSkinsOn();
        QVERIFY(OpenSelector());
        Select("Blue");
        Click("Command1");
        QCOMPARE(seams_->messages.size(), 1);
        QVERIFY(test::SameMessage(seams_->messages[0], QStringLiteral("已经成功更新皮肤"),
                                  MsgIcon::Information, QStringLiteral("消息")));
        QVERIFY(test::NearColor(Image1Pixel(), BlueColor));
        QCOMPARE(Stored("enable"), QStringLiteral("1")); // written by m8, not by Apply
        QVERIFY(Stored("skinpic").isEmpty());
        QVERIFY(selector_->isVisible());
    }

    // OK stores both values, closes and deletes the selector, and a fresh main window's
    // RestoreSkin then brings back both the enabled state and the a.b picture.
    void okStoresTheSkinClosesTheSelectorAndTheNextStartShowsIt() {
        WriteSkins();
        // The layout is on for this run only, so that "1" can come from OK alone.
        window_->Skin()->ApplySkinLayout(true);
        QVERIFY(OpenSelector());
        Select("a.b");
        Click("Command2");
        QCOMPARE(seams_->messages.size(), 1);
        QVERIFY(test::SameMessage(seams_->messages[0], QStringLiteral("已经成功更新皮肤"),
                                  MsgIcon::Information, QStringLiteral("消息")));
        QVERIFY(test::NearColor(Image1Pixel(), AbColor));
        QCOMPARE(Stored("enable"), QStringLiteral("1"));
        QCOMPARE(Stored("skinpic"), install_->Path("Skin/a.b.skn"));
        QCOMPARE(frmSkinSel::Instance(), nullptr);
        ProcessDeletes();
        QVERIFY(selector_.isNull());

        // The next start.
        window_ = std::make_unique<frmMain>();
        SkinEnabled = false;
        window_->Skin()->RestoreSkin();
        QVERIFY(SkinEnabled);
        QVERIFY(test::NearColor(Image1Pixel(), AbColor));
    }

    // Bad.skn is listed under all four rows but cannot be loaded when a button is pressed: never a
    // picture, deleted, replaced by a pipe or replaced by a folder.
    void aSkinThatCannotBeLoadedFailsAndStoresNothing_data() {
        QTest::addColumn<AfterListing>("after");
        QTest::newRow("no picture") << AfterListing::Kept;
        QTest::newRow("removed after listing") << AfterListing::Removed;
        QTest::newRow("a pipe after listing") << AfterListing::Pipe;
        QTest::newRow("a folder after listing") << AfterListing::Folder;
    }

    void aSkinThatCannotBeLoadedFailsAndStoresNothing() {
        QFETCH(AfterListing, after);
        // The skin is listed by name when the selector opens. The changes below happen afterwards,
        // so the failure comes at Apply or OK.
        const QString path = install_->WriteFile("Skin/Bad.skn", "no picture at all");
        SwitchSkinsOn();
        // An earlier stored picture must survive the failed OK unchanged.
        QVERIFY(settings::SaveSetting("kvo", "skin", "skinpic", "earlier"));
        QVERIFY(OpenSelector());
        std::unique_ptr<test::FifoTrap> pipe;
        if (after != AfterListing::Kept)
            QVERIFY(QFile::remove(path));
        if (after == AfterListing::Pipe) {
            pipe = std::make_unique<test::FifoTrap>(path);
            QVERIFY(pipe->IsMade());
        } else if (after == AfterListing::Folder) {
            QVERIFY(QDir().mkpath(path));
        }
        Select("Bad");
        const qint64 before = window_->Image1()->pixmap().cacheKey();
        for (const char* button : {"Command1", "Command2"}) {
            seams_->messages.clear();
            Click(button);
            QCOMPARE(seams_->messages.size(), 1);
            QVERIFY(test::SameMessage(seams_->messages[0], QStringLiteral("加载皮肤失败!"), MsgIcon::Critical,
                                      QStringLiteral("错误")));
        }
        QCOMPARE(window_->Image1()->pixmap().cacheKey(), before);
        QCOMPARE(Stored("skinpic"), QStringLiteral("earlier"));
        QVERIFY(selector_->isVisible());
        if (pipe)
            QVERIFY2(!pipe->WasSprung(), "Apply or OK waited on the pipe");
    }

    // A thumbnail or description that is a pipe is passed over like a missing one; a huge description
    // shows its first part.
    void aPipeOrAHugeFileBesideASkinDoesNotHoldUpTheSelector() {
        // Odd's thumbnail and description are pipes that nobody writes to. They must be passed
        // over like missing files.
        WriteSkins();
        install_->WriteFile("Skin/Odd.skn", test::PictureBytes(BlueColor));
        QVERIFY(QDir().mkpath(install_->Path("Skin")));
        test::FifoTrap thumbnail(install_->Path("Skin/Odd_pic.snp"));
        test::FifoTrap description(install_->Path("Skin/Odd_con.snc"));
        QVERIFY(thumbnail.IsMade() && description.IsMade());
        QVERIFY(OpenSelector());

        Select("Odd");
        QVERIFY(Child<QLabel>("Pic")->isHidden());
        QVERIFY(!Child<QLabel>("Label3")->isHidden());
        QCOMPARE(Child<QLabel>("Con")->text(), QStringLiteral("该皮肤没有可用信息"));
        QVERIFY2(!thumbnail.WasSprung() && !description.WasSprung(), "the selector waited on a pipe");

        // Blue's description is rewritten with its ten bytes and then padded to a gibibyte with
        // zero bytes.
        QFile huge(install_->Path("Skin/Blue_con.snc"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        huge.write(BlueDescription);
        QVERIFY(huge.resize(qint64(1) << 30)); // sparse: a gibibyte that takes no room on disk
        huge.close();
        Select("Blue");
        const QString shown = Child<QLabel>("Con")->text();
        // The ten bytes decode to six characters, and each zero byte decodes to one. So a
        // 65536-byte read shows 6 + 65536 - 10 = 65532 characters.
        QCOMPARE(shown.size(), BlueDescriptionText.size() + 64 * 1024 - BlueDescription.size());
        QVERIFY(shown.startsWith(BlueDescriptionText));
        QVERIFY(seams_->messages.isEmpty());
    }

    // Pressing either button with no row chosen asks for a skin and stores nothing.
    void applyAndOkWithoutASelectionAskForASkin() {
        WriteSkins();
        SwitchSkinsOn();
        QVERIFY(OpenSelector());
        for (const char* button : {"Command1", "Command2"}) {
            seams_->messages.clear();
            Click(button);
            QCOMPARE(seams_->messages.size(), 1);
            QVERIFY(test::SameMessage(seams_->messages[0], QStringLiteral("请先选择一个皮肤"),
                                      MsgIcon::Information, QStringLiteral("提示信息")));
        }
        QVERIFY(Stored("skinpic").isEmpty());
        QVERIFY(selector_->isVisible());
    }

    // Every message of the open selector is raised by the selector, so it stands over the selector and
    // not over the main window.
    void theSelectorsMessagesStandOverIt() {
        // Five messages in order: no skin chosen, skin function off, a picture that fails, no
        // download host, success. Each must have the selector as its parent.
        WriteSkins();
        install_->WriteFile("Skin/Bad.skn", "no picture at all");
        QVERIFY(OpenSelector());
        Click("Command1"); // no skin chosen
        Select("Blue");
        Click("Command1"); // the skin function is off
        SwitchSkinsOn();
        Select("Bad");
        Click("Command2"); // no picture
        Click("Command3"); // no download page in the deployment
        Select("Blue");
        Click("Command1"); // applied
        QCOMPARE(seams_->messages.size(), 5);
        for (const ui::MessageBoxCall& call : seams_->messages)
            QVERIFY2(call.parent == selector_.data(), qPrintable(call.text));
    }

    // deployment.ini in the install folder gives the download host. Clicking Command3 must open
    // the fixed page on it with no message.
    void downloadOpensTheSkinPageOfTheDeployment() {
        QVERIFY(QDir().mkpath(install_->Path("Skin")));
        install_->WriteFile("deployment.ini", "[skin]\ndownload_host=skins.example.test\n");
        QVERIFY(OpenSelector());
        Click("Command3");
        QCOMPARE(seams_->openedAddresses, QStringList{"http://skins.example.test/entry/5296327/"});
        QVERIFY(seams_->messages.isEmpty());
        QVERIFY(selector_->isVisible());
    }

    // Two ways the page cannot open: the opener reports failure although a host is set, or the
    // [skin] section has no host although the opener works.
    void downloadWithoutAnOpenerOrAHostSaysSo_data() {
        QTest::addColumn<QByteArray>("deployment");
        QTest::addColumn<bool>("opens");
        QTest::newRow("opener fails") << QByteArray("[skin]\ndownload_host=skins.example.test\n") << false;
        QTest::newRow("no host") << QByteArray("[update]\nweb_host=127.0.0.1\n") << true;
    }

    void downloadWithoutAnOpenerOrAHostSaysSo() {
        QFETCH(QByteArray, deployment);
        QFETCH(bool, opens);
        QVERIFY(QDir().mkpath(install_->Path("Skin")));
        install_->WriteFile("deployment.ini", deployment);
        seams_->SetStartSucceeds(opens);
        QVERIFY(OpenSelector());
        Click("Command3");
        QCOMPARE(seams_->messages.size(), 1);
        QVERIFY(test::SameMessage(seams_->messages[0], QStringLiteral("无法打开皮肤下载页面!"),
                                  MsgIcon::Exclamation, QStringLiteral("出现错误")));
        QVERIFY(selector_->isVisible());
    }

    // Command4 opens the import window beside the selector. A second click reuses it.
    void importOpensTheSkinPackageWindowBesideTheSelector() {
        QVERIFY(QDir().mkpath(install_->Path("Skin")));
        QVERIFY(OpenSelector());
        Click("Command4");
        frmImport* import = frmImport::Instance();
        QVERIFY(import);
        QVERIFY(import->isVisible());
        QVERIFY(selector_->isVisible());
        Click("Command4");
        QCOMPARE(frmImport::Instance(), import);
        QCOMPARE(OpenWindows("frmImport"), 1);
    }

    void controlsCarryTheirDesignTexts() {
        QVERIFY(QDir().mkpath(install_->Path("Skin")));
        QVERIFY(OpenSelector());
        QCOMPARE(Child<QLabel>("Label1")->text(), QStringLiteral("Kvo-Skin Selector      V1.0"));
        QCOMPARE(Child<QPushButton>("Command3")->text(), QStringLiteral("下载新皮肤"));
        QCOMPARE(Child<QPushButton>("Command4")->text(), QStringLiteral("导入"));
        QCOMPARE(Child<QPushButton>("Command2")->text(), QStringLiteral("确定"));
        QCOMPARE(Child<QPushButton>("Command1")->text(), QStringLiteral("应用"));
        // One row along the bottom, in this order.
        int left = -1;
        for (const char* name : {"Command3", "Command4", "Command2", "Command1"}) {
            QPushButton* button = Child<QPushButton>(name);
            QVERIFY(button->x() > left);
            QCOMPARE(button->y(), Child<QPushButton>("Command3")->y());
            left = button->x() + button->width() - 1;
        }
    }
};

// QTEST_MAIN builds the QApplication the widgets need. The moc include is required because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SkinSelectorTest)
#include "SkinSelectorTest.moc"
