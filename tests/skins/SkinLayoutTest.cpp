// The main window's skin layout: the three states, the menu item m8, the start-up restore and the
// background picture Image1, on the real main window.
#include "main/SkinLayout.h"
#include "main/SSTab.h"
#include "main/frmMain.h"
#include "main/modADisplay.h"
#include "main/modCacher.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Twips.h"
#include "tests/skins/SkinTestFiles.h"
#include "tests/support/FifoTrap.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QtTest>
#include <memory>

using namespace kvo;
using kvo::ui::Px;

namespace {

// Designed is the window as constructed: skin geometry, an empty Tag and SkinEnabled false. On and
// Off are reached through m8 or a restore.
enum class State { Designed, On, Off };
enum class Picture { BuiltIn, Skin, Empty };
// Describes what the stored skinpic setting points at, from a valid picture to paths that are no
// regular file.
enum class StoredPicture { None, Skin, Missing, NoPicture, Pipe, Device, Folder };

// The generated skin picture is compared only by size and by colour through NearColor, because the
// picture may be JPEG-encoded and JPEG is lossy.
const QColor SkinColor(0x20, 0xa0, 0x60);
const QSize SkinSize(300, 200);

// Every skin setting is read from application "kvo", section "skin", the same place the tests
// write to with SaveSetting.
QString Stored(const QString& key) {
    return settings::GetSetting("kvo", "skin", key);
}

} // namespace

// The enums must be registered as metatypes so that QTest can use them as data columns and QFETCH
// them.
Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Picture)
Q_DECLARE_METATYPE(StoredPicture)

class SkinLayoutTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempInstall> install_;
    std::unique_ptr<test::SeamRecorder> seams_;
    // Owned through unique_ptr so that cleanup destroys the window, the recorder and the install
    // in the reverse order of init.
    std::unique_ptr<frmMain> window_;
    // Image1's picture as the fresh window shows it. It is taken in init before any skin change
    // and serves as the reference for Picture::BuiltIn.
    QImage builtIn_;

    QLabel* Image1() const { return window_->Image1(); }

    // A named pipe that nobody writes to, in the install folder; the trap keeps a reader from hanging.
    QString PipeAt(const QString& relative, std::unique_ptr<test::FifoTrap>& trap) {
        const QString path = install_->Path(relative);
        QDir().mkpath(QFileInfo(path).path());
        trap = std::make_unique<test::FifoTrap>(path);
        // Without the pipe, the pipe rows would test nothing, so the whole run stops.
        if (!trap->IsMade())
            qFatal("cannot make a named pipe at %s", qPrintable(path));
        return path;
    }

    // Designed and On share the skin geometry: Image1 shown, the panel at 360 by 360 and a client
    // area of 9465×8025. Off hides Image1 and uses 120 by 120 and 6615×7335. Only On sets the Tag
    // to "ckd" and SkinEnabled to true. m8's data always mirrors the Tag.
    void CheckState(State state) {
        const bool skinGeometry = state != State::Off;
        QCOMPARE(!Image1()->isHidden(), skinGeometry);
        QCOMPARE(window_->Panel()->pos(), skinGeometry ? QPoint(Px(360), Px(360)) : QPoint(Px(120), Px(120)));
        QCOMPARE(window_->ClientSizeTwips(), skinGeometry ? QSize(9465, 8025) : QSize(6615, 7335));
        QCOMPARE(window_->Skin()->Tag(), state == State::On ? QStringLiteral("ckd") : QString());
        QCOMPARE(window_->m8()->data().toString(), window_->Skin()->Tag());
        QCOMPARE(SkinEnabled, state == State::On);
        // The caption of m8 never changes and it carries no check mark.
        QCOMPARE(window_->m8()->text(), QStringLiteral("关闭/打开皮肤功能"));
        QVERIFY(!window_->m8()->isChecked());
    }

    void CheckPicture(Picture picture) {
        const QPixmap shown = Image1()->pixmap();
        switch (picture) {
        case Picture::BuiltIn:
            // The shown pixmap is converted to the reference's format, so that a format change in
            // the pixmap round-trip cannot fail a pixel-exact comparison.
            QCOMPARE(shown.toImage().convertToFormat(builtIn_.format()), builtIn_);
            break;
        case Picture::Skin:
            QCOMPARE(shown.size(), SkinSize);
            // A pixel near the corner, well inside the 300×200 picture, must carry the skin
            // colour.
            QVERIFY(test::NearColor(shown.toImage().pixel(5, 5), SkinColor));
            break;
        case Picture::Empty:
            QVERIFY(shown.isNull());
            break;
        }
    }

private slots:
    void init() {
        install_ = std::make_unique<test::TempInstall>();
        seams_ = std::make_unique<test::SeamRecorder>();
        // SkinEnabled is a global that outlives each window, so it is reset before the window is
        // built; otherwise a test ending in On would leak into the next one.
        SkinEnabled = false;
        window_ = std::make_unique<frmMain>();
        builtIn_ = Image1()->pixmap().toImage();
    }

    void cleanup() {
        window_.reset();
        seams_.reset();
        install_.reset();
    }

    void designedWindowHasTheSkinGeometryAndTheBuiltInPicture() {
        CheckState(State::Designed);
        QCOMPARE(builtIn_.size(), QSize(636, 536));
        // Image1 covers 9540×8040, slightly more than the skin client area of 9465×8025, and shows
        // its picture unscaled from the top-left corner.
        QCOMPARE(Image1()->geometry(), ui::TwipsRect(0, 0, 9540, 8040));
        QVERIFY(!Image1()->hasScaledContents());
        QCOMPARE(Image1()->alignment(), Qt::AlignLeft | Qt::AlignTop);
    }

    // From Designed, which already has skin geometry, the first trigger turns the skin on rather
    // than off. Turning the skin on stores "1", keeps the built-in picture and never writes
    // skinpic.
    void m8MovesDesignedToOnToOffToOn() {
        window_->m8()->trigger();
        CheckState(State::On);
        CheckPicture(Picture::BuiltIn);
        QCOMPARE(Stored("enable"), QStringLiteral("1"));

        window_->m8()->trigger();
        CheckState(State::Off);
        QCOMPARE(Stored("enable"), QStringLiteral("0"));

        window_->m8()->trigger();
        CheckState(State::On);
        CheckPicture(Picture::BuiltIn);
        QCOMPARE(Stored("enable"), QStringLiteral("1"));
        QVERIFY(Stored("skinpic").isEmpty());
        QVERIFY(seams_->messages.isEmpty());
    }

    void windowFollowsTheClientAreaOfEachLayout() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The menu height is measured once in the Designed layout, as window height minus the skin
        // client height. The later sizes must add the same height.
        const int menuHeight = window_->height() - Px(8025);
        QCOMPARE(window_->width(), Px(9465));
        QVERIFY(menuHeight > 0);

        window_->m8()->trigger();
        window_->m8()->trigger();
        // The waits are needed because a shown window is resized through the window system, and
        // the new size arrives asynchronously.
        QTRY_COMPARE_WITH_TIMEOUT(window_->size(), QSize(Px(6615), Px(7335) + menuHeight), 5000);
        window_->m8()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(window_->size(), QSize(Px(9465), Px(8025) + menuHeight), 5000);
    }

    // Only the exact texts "0" and "1" change the state. Absent, "", " 1", "01" and "true" all
    // leave the Designed window and its built-in picture. With "1", the stored picture is loaded,
    // and every unusable skinpic leaves Image1 empty rather than showing the built-in picture.
    void restoreSkin_data() {
        QTest::addColumn<QString>("enable");
        QTest::addColumn<StoredPicture>("stored");
        QTest::addColumn<State>("state");
        QTest::addColumn<Picture>("picture");

        QTest::newRow("0") << "0" << StoredPicture::Skin << State::Off << Picture::BuiltIn;
        QTest::newRow("1 with a picture") << "1" << StoredPicture::Skin << State::On << Picture::Skin;
        QTest::newRow("1 without skinpic") << "1" << StoredPicture::None << State::On << Picture::Empty;
        QTest::newRow("1 with a missing file")
            << "1" << StoredPicture::Missing << State::On << Picture::Empty;
        QTest::newRow("1 with no picture") << "1" << StoredPicture::NoPicture << State::On << Picture::Empty;
        QTest::newRow("1 with a pipe") << "1" << StoredPicture::Pipe << State::On << Picture::Empty;
        QTest::newRow("1 with a device") << "1" << StoredPicture::Device << State::On << Picture::Empty;
        QTest::newRow("1 with a folder") << "1" << StoredPicture::Folder << State::On << Picture::Empty;
        QTest::newRow("absent") << QString() << StoredPicture::Skin << State::Designed << Picture::BuiltIn;
        QTest::newRow("empty") << "" << StoredPicture::Skin << State::Designed << Picture::BuiltIn;
        QTest::newRow("leading blank") << " 1" << StoredPicture::Skin << State::Designed << Picture::BuiltIn;
        QTest::newRow("01") << "01" << StoredPicture::Skin << State::Designed << Picture::BuiltIn;
        QTest::newRow("true") << "true" << StoredPicture::Skin << State::Designed << Picture::BuiltIn;
    }

    void restoreSkin() {
        QFETCH(QString, enable);
        QFETCH(StoredPicture, stored);
        QFETCH(State, state);
        QFETCH(Picture, picture);

        // A null enable means "leave the setting absent". This separates the "absent" row from the
        // "empty" row, which stores an empty string.
        if (!enable.isNull())
            QVERIFY(settings::SaveSetting("kvo", "skin", "enable", enable));
        QString path;
        std::unique_ptr<test::FifoTrap> pipe;
        switch (stored) {
        case StoredPicture::None:
            break;
        case StoredPicture::Skin:
            // JPEG content under the skin's own extension.
            path = install_->WriteFile("Skin/Green.skn", test::PictureBytes(SkinColor, SkinSize, "JPEG"));
            break;
        case StoredPicture::Missing:
            path = install_->Path("Skin/Gone.skn");
            break;
        case StoredPicture::NoPicture:
            path = install_->WriteFile("Skin/Text.skn", "this is no picture");
            break;
        case StoredPicture::Pipe:
            path = PipeAt("Skin/Pipe.skn", pipe);
            break;
        case StoredPicture::Device:
            // A device that never ends when read, used as a stored path that is no regular file.
            path = QStringLiteral("/dev/zero");
            break;
        case StoredPicture::Folder:
            path = install_->Path("Skin/Folder.skn");
            QVERIFY(QDir().mkpath(path));
            break;
        }
        // Only StoredPicture::None leaves skinpic unwritten. For the unusable-file rows, a path is
        // stored even though nothing usable lies there.
        if (!path.isEmpty())
            QVERIFY(settings::SaveSetting("kvo", "skin", "skinpic", path));

        window_->Skin()->RestoreSkin();
        // A sprung trap would mean RestoreSkin opened the pipe and blocked waiting for a writer.
        if (pipe)
            QVERIFY2(!pipe->WasSprung(), "the restore waited on the pipe");

        CheckState(state);
        CheckPicture(picture);
        // The restore only reads the settings, and never shows a message.
        QCOMPARE(Stored("enable"), enable.isNull() ? QString() : enable);
        // Unusable pictures do not make the restore clear or rewrite skinpic.
        QCOMPARE(Stored("skinpic"), path);
        QVERIFY(seams_->messages.isEmpty());
    }

    // After a restored Off, turning the skin on through m8 shows the built-in picture, even though
    // a valid skinpic is stored: m8 does not load the stored picture.
    void m8AfterARestoredOffShowsTheBuiltInPicture() {
        QVERIFY(settings::SaveSetting("kvo", "skin", "enable", "0"));
        QVERIFY(settings::SaveSetting(
            "kvo", "skin", "skinpic",
            install_->WriteFile("Skin/Green.skn", test::PictureBytes(SkinColor, SkinSize))));
        window_->Skin()->RestoreSkin();
        CheckState(State::Off);

        window_->m8()->trigger();
        CheckState(State::On);
        CheckPicture(Picture::BuiltIn);
        QCOMPARE(Stored("enable"), QStringLiteral("1"));
    }

    // Turning the skin off only hides Image1 and keeps its picture, so a skin loaded while On
    // comes back unchanged when it is turned on again.
    void aSkinAppliedWhileOnSurvivesOffAndOn() {
        window_->m8()->trigger();
        QVERIFY(window_->Skin()->LoadIntoImage1(
            install_->WriteFile("Skin/Green.skn", test::PictureBytes(SkinColor, SkinSize))));
        CheckPicture(Picture::Skin);

        window_->m8()->trigger();
        CheckState(State::Off);
        window_->m8()->trigger();
        CheckState(State::On);
        CheckPicture(Picture::Skin);
    }

    // The label is grabbed as drawn. Pixels just inside two opposite corners of the 300×200
    // picture carry the skin colour, while a pixel 20 past its bottom-right corner does not, so
    // the picture is neither scaled nor centred.
    void pictureShowsAtItsOwnSizeFromTheTopLeftCorner() {
        QVERIFY(window_->Skin()->LoadIntoImage1(
            install_->WriteFile("Skin/Green.skn", test::PictureBytes(SkinColor, SkinSize))));
        const QImage drawn = Image1()->grab().toImage();
        QVERIFY(test::NearColor(drawn.pixel(1, 1), SkinColor));
        QVERIFY(test::NearColor(drawn.pixel(SkinSize.width() - 2, SkinSize.height() - 2), SkinColor));
        QVERIFY(!test::NearColor(drawn.pixel(SkinSize.width() + 20, SkinSize.height() + 20), SkinColor));
    }

    // Main started as a user starts it: the skin is the start-up's last step.
    void startUpRestoresTheStoredSkin_data() {
        QTest::addColumn<QString>("enable");
        QTest::addColumn<State>("state");
        QTest::addColumn<Picture>("picture");
        QTest::newRow("first start") << QString() << State::Designed << Picture::BuiltIn;
        QTest::newRow("0") << "0" << State::Off << Picture::BuiltIn;
        QTest::newRow("1") << "1" << State::On << Picture::Skin;
    }

    void startUpRestoresTheStoredSkin() {
        QFETCH(QString, enable);
        QFETCH(State, state);
        QFETCH(Picture, picture);
        // The fixture's window is dropped first, so that only the window made by Start exists
        // during the test.
        window_.reset();
        if (!enable.isNull())
            QVERIFY(settings::SaveSetting("kvo", "skin", "enable", enable));
        QVERIFY(settings::SaveSetting(
            "kvo", "skin", "skinpic",
            install_->WriteFile("Skin/Green.skn", test::PictureBytes(SkinColor, SkinSize))));

        SetAdDrawForTesting([] { return 0.5f; }); // no advertisement window at this start
        // Start returns a window that window_ now owns. The ad hook is reset right after, so later
        // starts use the normal draw again.
        window_.reset(frmMain::Start());
        SetAdDrawForTesting({});

        QVERIFY(window_->isVisible());
        CheckState(state);
        CheckPicture(picture);
    }

    // Main started as a user starts it, with a stored picture path that is no regular file: the start
    // goes through and the background is empty, as for a missing picture.
    void startUpWithAStoredPictureThatIsNoFileShowsAnEmptyBackground_data() {
        QTest::addColumn<StoredPicture>("stored");
        QTest::newRow("pipe") << StoredPicture::Pipe;
        QTest::newRow("device") << StoredPicture::Device;
        QTest::newRow("folder") << StoredPicture::Folder;
    }

    void startUpWithAStoredPictureThatIsNoFileShowsAnEmptyBackground() {
        QFETCH(StoredPicture, stored);
        window_.reset();
        std::unique_ptr<test::FifoTrap> pipe;
        // The device path is the default; the pipe and folder rows replace it with a path inside
        // the install.
        QString path = QStringLiteral("/dev/zero");
        if (stored == StoredPicture::Pipe) {
            path = PipeAt("Skin/Pipe.skn", pipe);
        } else if (stored == StoredPicture::Folder) {
            path = install_->Path("Skin/Folder.skn");
            QVERIFY(QDir().mkpath(path));
        }
        QVERIFY(settings::SaveSetting("kvo", "skin", "enable", "1"));
        QVERIFY(settings::SaveSetting("kvo", "skin", "skinpic", path));

        SetAdDrawForTesting([] { return 0.5f; }); // no advertisement window at this start
        window_.reset(frmMain::Start());
        SetAdDrawForTesting({});

        QVERIFY(window_->isVisible());
        CheckState(State::On);
        CheckPicture(Picture::Empty);
        if (pipe)
            QVERIFY2(!pipe->WasSprung(), "the start-up waited on the pipe");
    }

    // A file that is no picture and a missing file both return false and keep the current picture.
    // An empty path returns true and clears Image1.
    void aFileThatIsNoPictureLeavesImage1Unchanged() {
        QVERIFY(!window_->Skin()->LoadIntoImage1(install_->WriteFile("Skin/Text.skn", "no picture")));
        QVERIFY(!window_->Skin()->LoadIntoImage1(install_->Path("Skin/Gone.skn")));
        CheckPicture(Picture::BuiltIn);
        QVERIFY(window_->Skin()->LoadIntoImage1(QString()));
        CheckPicture(Picture::Empty);
    }
};

QTEST_MAIN(SkinLayoutTest)
#include "SkinLayoutTest.moc"
