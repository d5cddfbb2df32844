// Windows of platform/ui as the user meets them: centring by the frame, message boxes over the window
// that raised them, and standard dialogs in Chinese.
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SingleWindow.h"
#include "platform/ui/Translations.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <algorithm>

using namespace kvo;

class PlatformUiTest : public QObject {
    Q_OBJECT

private slots:
    void centredFramePositionCentresTheWholeFrame_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QPoint>("expected");
        // A window without a frame: its client area is centred.
        QTest::newRow("no frame") << QRect(0, 0, 1024, 768) << QSize(400, 300) << QMargins()
                                  << QPoint(312, 234);
        // A title bar of 24 and borders of 4: the whole frame, 408 x 328, is centred; its top stands 14
        // pixels above where a frame around a centred client area would start.
        QTest::newRow("title bar") << QRect(0, 0, 1024, 768) << QSize(400, 300) << QMargins(4, 24, 4, 4)
                                   << QPoint(308, 220);
        // The free area of a screen with a panel at its top and one at its left.
        QTest::newRow("panels") << QRect(60, 30, 964, 738) << QSize(631, 535) << QMargins(1, 29, 1, 1)
                                << QPoint(225, 116);
        // The main window's size; an odd remainder falls to the right and the bottom.
        QTest::newRow("odd") << QRect(0, 0, 1280, 1024) << QSize(631, 535) << QMargins(3, 22, 3, 3)
                             << QPoint(321, 232);
        // A window larger than the free area is centred all the same.
        QTest::newRow("too large") << QRect(0, 0, 800, 600) << QSize(900, 700) << QMargins(4, 24, 4, 4)
                                   << QPoint(-54, -64);
    }

    void centredFramePositionCentresTheWholeFrame() {
        QFETCH(QRect, available);
        QFETCH(QSize, client);
        QFETCH(QMargins, frame);
        QFETCH(QPoint, expected);
        const QPoint position = ui::CentredFramePosition(available, client, frame);
        QCOMPARE(position, expected);
        // The frame's centre is the free area's centre, to the pixel.
        const QRect frameRect(position, client.grownBy(frame));
        QVERIFY(qAbs(frameRect.center().x() - available.center().x()) <= 1);
        QVERIFY(qAbs(frameRect.center().y() - available.center().y()) <= 1);
    }

    // A real window, shown as a program shows it: its frame, as the window system reports it, comes to
    // stand in the centre of the screen's free area (under a window manager once the frame is known),
    // and a later show leaves the window where it has been moved.
    void aWindowIsCentredByItsFrameWhenFirstShown() {
        QWidget window;
        window.resize(331, 235);
        ui::CentreWhenFirstShown(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect available = window.screen()->availableGeometry();
        const auto frameCentred = [&] {
            const QRect frame = window.frameGeometry();
            return frame == window.geometry().marginsAdded(window.windowHandle()->frameMargins()) &&
                   qAbs(frame.center().x() - available.center().x()) <= 1 &&
                   qAbs(frame.center().y() - available.center().y()) <= 1;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(frameCentred(),
                                  qPrintable(QStringLiteral("frame at %1,%2, %3 x %4")
                                                 .arg(window.frameGeometry().x())
                                                 .arg(window.frameGeometry().y())
                                                 .arg(window.frameGeometry().width())
                                                 .arg(window.frameGeometry().height())),
                                  5000);

        window.hide();
        const QPoint moved = available.topLeft() + QPoint(10, 20);
        window.move(moved);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE_WITH_TIMEOUT(window.pos(), moved, 5000);
    }

    // A real message box raised by a window stands over that window, not over another one.
    void aMessageBoxStandsOverTheWindowThatRaisedIt() {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget other; // like the main window, in the middle of the screen
        other.resize(600, 500);
        other.move(available.center() - QPoint(300, 250));
        other.show();
        QWidget raiser; // like the skin package window, in a corner
        raiser.resize(381, 98);
        raiser.move(available.topLeft() + QPoint(20, 20));
        raiser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&raiser));

        QRect boxRect;
        QString boxText;
        ui::MsgResult answer = ui::MsgResult::Cancel;
        QVERIFY(test::WithModalDialog(
            [&] {
                answer = ui::MsgBox(QStringLiteral("一个消息"), ui::MsgIcon::Information, ui::MsgButtons::Ok,
                                    QStringLiteral("提示信息"), &raiser);
            },
            [&](QWidget* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                if (!box) {
                    dialog->close();
                    return;
                }
                boxRect = box->frameGeometry();
                boxText = box->text();
                box->button(QMessageBox::Ok)->click();
            }));
        QCOMPARE(boxText, QStringLiteral("一个消息"));
        QCOMPARE(answer, ui::MsgResult::Ok);
        // The box is centred over the window that raised it (the screen's edge may push it inwards).
        const QPoint offset = boxRect.center() - raiser.frameGeometry().center();
        QVERIFY2(qAbs(offset.x()) <= boxRect.width() / 2 && qAbs(offset.y()) <= boxRect.height() / 2,
                 qPrintable(QStringLiteral("box at %1,%2").arg(boxRect.x()).arg(boxRect.y())));
        QVERIFY(boxRect.intersects(raiser.frameGeometry()));
        QVERIFY((boxRect.center() - other.frameGeometry().center()).manhattanLength() >
                (boxRect.center() - raiser.frameGeometry().center()).manhattanLength());
    }

    // The responder sees the raising window, so that windows can be checked without showing a box.
    void theResponderSeesTheRaisingWindow() {
        QWidget raiser;
        QList<ui::MessageBoxCall> calls;
        ui::SetMessageBoxResponder([&](const ui::MessageBoxCall& call) {
            calls.append(call);
            return ui::MsgResult::Ok;
        });
        ui::MsgBox(QStringLiteral("甲"), ui::MsgIcon::None, ui::MsgButtons::Ok, QStringLiteral("乙"),
                   &raiser);
        ui::MsgBox(QStringLiteral("丙"), ui::MsgIcon::None, ui::MsgButtons::Ok, QStringLiteral("丁"));
        ui::SetMessageBoxResponder({});
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].parent, &raiser);
        QCOMPARE(calls[1].parent, nullptr);
    }

    // The file-open dialog, as "浏览" opens it, in Chinese once the translations are loaded.
    void theFileDialogSpeaksChinese() {
        QVERIFY(ui::LoadChineseTranslations());
        QVERIFY(
            QCoreApplication::translate("QFileDialog", "Look in:").startsWith(QStringLiteral("查找范围")));

        QStringList labels;
        QStringList buttons;
        QVERIFY(test::WithModalDialog(
            [] {
                ui::ShowOpen(nullptr, QStringLiteral("选择SKP文件"), QStringLiteral("皮肤文件(*.skp)"),
                             ".skp");
            },
            [&](QWidget* dialog) {
                auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
                if (!fileDialog) {
                    dialog->close();
                    return;
                }
                for (const QLabel* label : fileDialog->findChildren<QLabel*>())
                    labels << label->text();
                for (const QAbstractButton* button : fileDialog->findChild<QDialogButtonBox*>()->buttons())
                    buttons << button->text();
                fileDialog->reject();
            }));
        const auto hasOneStartingWith = [](const QStringList& texts, const QString& start) {
            return std::any_of(texts.begin(), texts.end(),
                               [&](const QString& text) { return text.startsWith(start); });
        };
        for (const char* english : {"Look in:", "File name:", "&File name:", "Files of type:"})
            QVERIFY2(!labels.contains(QString::fromLatin1(english)), english);
        for (const QString& label :
             {QStringLiteral("查找范围"), QStringLiteral("文件名称"), QStringLiteral("文件类型")})
            QVERIFY2(hasOneStartingWith(labels, label), qPrintable(labels.join(u'|')));
        for (const QString& button : {QStringLiteral("打开"), QStringLiteral("取消")})
            QVERIFY2(hasOneStartingWith(buttons, button), qPrintable(buttons.join(u'|')));
    }
};

QTEST_MAIN(PlatformUiTest)
#include "PlatformUiTest.moc"
