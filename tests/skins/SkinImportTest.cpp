// The skin package window: browsing, the "skp" check of OK and Cancel.
#include "main/frmImport.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Twips.h"
#include "tests/skins/SkinTestFiles.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyleOption>
#include <QtTest>
#include <memory>

using namespace kvo;

// A fresh window from frmImport::ShowWindow and a fresh SeamRecorder are made for each test
// function. The recorder collects message box calls in messages, which the tests count.
class SkinImportTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SeamRecorder> seams_;
    // A QPointer becomes null once the window is deleted, for example by the deferred delete after
    // Cancel. Because of that, cleanup can delete data() unconditionally, since deleting a null
    // pointer does nothing.
    QPointer<frmImport> window_;

    // Looks a control up by object name under the current window. A missing control or missing
    // window ends the whole run through qFatal instead of failing one check.
    template <typename T> T* Child(const char* name) const {
        T* child = window_ ? window_->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        if (!child)
            qFatal("no control %s", name);
        return child;
    }

    void Click(const char* button) { QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton); }

    // The path is typed key by key after clearing, so it reaches Text1 as user input would. The
    // comparison confirms that every typed character arrived.
    void TypePath(const QString& path) {
        QLineEdit* text1 = Child<QLineEdit>("Text1");
        text1->clear();
        QTest::keyClicks(text1, path);
        QCOMPARE(text1->text(), path);
    }

    // Counts only calls with the bad-package text, the Information icon and this title. Other
    // message calls still show up in messages.size(), which some tests compare separately.
    int BadPackageMessages() const {
        int count = 0;
        for (const ui::MessageBoxCall& call : seams_->messages) {
            if (test::SameMessage(call, QStringLiteral("您选择的不是一个合法的SKP皮肤包文件"),
                                  ui::MsgIcon::Information, QStringLiteral("提示信息")))
                ++count;
        }
        return count;
    }

private slots:
    void init() {
        seams_ = std::make_unique<test::SeamRecorder>();
        window_ = frmImport::ShowWindow();
        QVERIFY(window_);
    }

    // The queued file-dialog answers are cleared so that names a test did not use cannot feed the
    // next test. The recorder goes last, after the window that reports to it.
    void cleanup() {
        delete window_.data();
        ui::SetNextFileNames({});
        seams_.reset();
    }

    void showsItsDesign() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("皮肤导入"));
        QCOMPARE(Child<QGroupBox>("Frame1")->title(), QStringLiteral("请指定一个SKP文件"));
        QCOMPARE(Child<QLabel>("Label1")->text(), QStringLiteral("路径:"));
        QVERIFY(Child<QLineEdit>("Text1")->text().isEmpty());
        QCOMPARE(Child<QPushButton>("Command1")->text(), QStringLiteral("浏览"));
        QCOMPARE(Child<QPushButton>("Command3")->text(), QStringLiteral("取消"));
        QCOMPARE(Child<QPushButton>("Command2")->text(), QStringLiteral("确定"));
        // OK is placed by its design rectangle passed to ui::TwipsRect, the same unit every
        // geometry check in this test uses.
        QCOMPARE(Child<QPushButton>("Command2")->geometry(), ui::TwipsRect(4800, 1080, 855, 375));
    }

    // The controls stand where the design puts them inside the frame, and the frame's caption and top
    // border stay above them instead of crossing the path box and "浏览".
    void theFrameCaptionStaysAboveItsControls() {
        auto* frame = Child<QGroupBox>("Frame1");
        QCOMPARE(frame->geometry(), ui::TwipsRect(120, 120, 5535, 855));
        QCOMPARE(Child<QLabel>("Label1")->geometry(), ui::TwipsRect(240, 360, 495, 255));
        QCOMPARE(Child<QLineEdit>("Text1")->geometry(), ui::TwipsRect(720, 240, 3975, 375));
        QCOMPARE(Child<QPushButton>("Command1")->geometry(), ui::TwipsRect(4800, 240, 615, 375));

        // Builds the style option a QGroupBox paints with, so subControlRect returns where the
        // current style really draws the caption and frame line for this title and font.
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.textAlignment = frame->alignment();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect caption =
            frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
        const QRect border =
            frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, frame);
        // The caption rectangle must be wide enough for the whole title, so the title is not
        // clipped.
        QVERIFY(frame->fontMetrics().horizontalAdvance(frame->title()) <= caption.width());
        for (const char* name : {"Text1", "Command1", "Label1"}) {
            const QRect control = frame->findChild<QWidget*>(QString::fromLatin1(name))->geometry();
            // Both comparisons are strict: each control's top edge must lie below the caption's
            // last pixel row and below the frame's top line.
            QVERIFY2(caption.bottom() < control.top() && border.top() < control.top(),
                     qPrintable(QStringLiteral("%1 at %2; caption to %3, border from %4")
                                    .arg(QString::fromLatin1(name))
                                    .arg(control.top())
                                    .arg(caption.bottom())
                                    .arg(border.top())));
        }
    }

    // The message of a bad path opens over the skin package window, also when the main window stands
    // elsewhere on the screen.
    void theMessageStandsOverTheWindow() {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget mainWindow;
        // A 636×536 window moved by half its size (318, 268) from the centre sits centred. The
        // import window goes to the top-left corner, far from it, so a box placed over the main
        // window would fail the checks.
        mainWindow.resize(636, 536);
        mainWindow.move(available.center() - QPoint(318, 268));
        mainWindow.show();
        window_->move(available.topLeft() + QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        TypePath(QStringLiteral("blue.txt"));

        // Without a responder, a real QMessageBox appears. WithModalDialog performs the click and
        // hands the modal dialog to the second lambda, which records the dialog's frame and text
        // and closes it so that the click can return.
        ui::SetMessageBoxResponder({}); // a real message box
        QRect boxRect;
        QString boxText;
        QVERIFY(test::WithModalDialog([this] { Click("Command2"); },
                                      [&](QWidget* dialog) {
                                          boxRect = dialog->frameGeometry();
                                          if (auto* box = qobject_cast<QMessageBox*>(dialog))
                                              boxText = box->text();
                                          dialog->close();
                                      }));
        QCOMPARE(boxText, QStringLiteral("您选择的不是一个合法的SKP皮肤包文件"));
        const QRect importRect = window_->frameGeometry();
        QVERIFY2(boxRect.intersects(importRect),
                 qPrintable(QStringLiteral("box at %1,%2").arg(boxRect.x()).arg(boxRect.y())));
        // The box's centre must be nearer, in Manhattan distance, to the import window's centre
        // than to the main window's centre.
        QVERIFY((boxRect.center() - importRect.center()).manhattanLength() <
                (boxRect.center() - mainWindow.frameGeometry().center()).manhattanLength());
    }

    // A path is accepted exactly when its last three characters are lower-case "skp". So "xskp"
    // passes and a path to a missing file passes, while ".SKP", ".Skp", "kp" and "" fail.
    void okChecksTheLastThreeCharacters_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::newRow(".skp") << "/home/user/Blue.skp" << true;
        QTest::newRow("missing file") << "/no/such/folder/Any.skp" << true;
        QTest::newRow("xskp") << "/home/user/xskp" << true;
        QTest::newRow(".SKP") << "/home/user/Blue.SKP" << false;
        QTest::newRow(".Skp") << "/home/user/Blue.Skp" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("two characters") << "kp" << false;
        QTest::newRow(".skn") << "/home/user/Blue.skn" << false;
    }

    void okChecksTheLastThreeCharacters() {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        TypePath(path);
        Click("Command2");
        // An accepted path gives no message at all, and a rejected one gives exactly one, the
        // bad-package message. In both cases the window stays open with the typed path kept.
        QCOMPARE(seams_->messages.size(), accepted ? 0 : 1);
        QCOMPARE(BadPackageMessages(), accepted ? 0 : 1);
        QVERIFY(window_->isVisible());
        QCOMPARE(Child<QLineEdit>("Text1")->text(), path);
    }

    // Pressing OK again with the same bad path repeats the message; nothing suppresses the second
    // one.
    void aBadPathPressedTwiceGivesTheMessageTwice() {
        TypePath("Blue.SKP");
        Click("Command2");
        Click("Command2");
        QCOMPARE(BadPackageMessages(), 2);
        QCOMPARE(seams_->messages.size(), 2);
    }

    void browseCopiesTheDialogsFileNameEvenWhenCancelled() {
        // The file dialog answers these names in turn. The empty second answer stands for a dialog
        // closed without a choice.
        ui::SetNextFileNames({"/home/user/Green.skp", ""});
        Click("Command1");
        QCOMPARE(Child<QLineEdit>("Text1")->text(), QStringLiteral("/home/user/Green.skp"));
        Click("Command1");
        // The empty name is copied into Text1 as it stands, erasing the path from the first
        // browse.
        QVERIFY(Child<QLineEdit>("Text1")->text().isEmpty());
        QVERIFY(seams_->messages.isEmpty());
    }

    void cancelClosesTheWindow() {
        Click("Command3");
        QVERIFY(!window_->isVisible());
        // Cancel hides the window and clears Instance at once, but the deletion is deferred.
        // Delivering the DeferredDelete events makes it happen, so the QPointer turns null.
        QCOMPARE(frmImport::Instance(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window_.isNull());
        // Showing it again creates a fresh window with an empty path.
        window_ = frmImport::ShowWindow();
        QVERIFY(Child<QLineEdit>("Text1")->text().isEmpty());
    }
};

QTEST_MAIN(SkinImportTest)
#include "SkinImportTest.moc"
