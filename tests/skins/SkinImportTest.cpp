// The skin package window: browsing, the "skp" check of OK and Cancel.
#include "main/frmImport.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Twips.h"
#include "tests/skins/SkinTestFiles.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace kvo;

class SkinImportTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SeamRecorder> seams_;
    QPointer<frmImport> window_;

    template <typename T> T* Child(const char* name) const {
        T* child = window_ ? window_->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        if (!child)
            qFatal("no control %s", name);
        return child;
    }

    void Click(const char* button) { QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton); }

    void TypePath(const QString& path) {
        QLineEdit* text1 = Child<QLineEdit>("Text1");
        text1->clear();
        QTest::keyClicks(text1, path);
        QCOMPARE(text1->text(), path);
    }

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
        QCOMPARE(Child<QPushButton>("Command2")->geometry(), ui::TwipsRect(4800, 1080, 855, 375));
    }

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
        QCOMPARE(seams_->messages.size(), accepted ? 0 : 1);
        QCOMPARE(BadPackageMessages(), accepted ? 0 : 1);
        QVERIFY(window_->isVisible());
        QCOMPARE(Child<QLineEdit>("Text1")->text(), path);
    }

    void aBadPathPressedTwiceGivesTheMessageTwice() {
        TypePath("Blue.SKP");
        Click("Command2");
        Click("Command2");
        QCOMPARE(BadPackageMessages(), 2);
        QCOMPARE(seams_->messages.size(), 2);
    }

    void browseCopiesTheDialogsFileNameEvenWhenCancelled() {
        ui::SetNextFileNames({"/home/user/Green.skp", ""});
        Click("Command1");
        QCOMPARE(Child<QLineEdit>("Text1")->text(), QStringLiteral("/home/user/Green.skp"));
        Click("Command1");
        QVERIFY(Child<QLineEdit>("Text1")->text().isEmpty());
        QVERIFY(seams_->messages.isEmpty());
    }

    void cancelClosesTheWindow() {
        Click("Command3");
        QVERIFY(!window_->isVisible());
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
