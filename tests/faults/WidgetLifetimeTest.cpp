// Widgets that watch other widgets must not call into them while those are being destroyed. Such a
// call is undefined behaviour that happens to work in a plain build; the sanitizer build of this suite
// reports it, so these tests fail there when the fault comes back.
#include "main/SoftKeyboard.h"

#include <QApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

class WidgetLifetimeTest : public QObject {
    Q_OBJECT

private slots:
    // The result box goes first, as when the main window's children are destroyed in their order:
    // its viewport's last events reach the keyboard's filter, which must not ask the half-destroyed
    // box for its viewport.
    void softKeyboardSurvivesItsResultBox() {
        QWidget page;
        auto* result = new QPlainTextEdit(&page);
        kvo::SoftKeyboard keyboard(&page, result);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QPointer<QWidget> viewport = result->viewport();

        delete result;
        QVERIFY(viewport.isNull());

        // The keyboard still works on its own: it opens and is dragged by its frame.
        keyboard.Command4()->click();
        QVERIFY(keyboard.Keyboard()->isVisible());
        const QPoint before = keyboard.Keyboard()->pos();
        QTest::mousePress(keyboard.Keyboard(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(keyboard.Keyboard(), Qt::LeftButton, {}, QPoint(30, 25));
        QCOMPARE(keyboard.Keyboard()->pos(), before + QPoint(20, 15));
    }

    // The whole page goes at once, the keyboard's widgets and the result box with it, while the
    // keyboard object itself lives on.
    void softKeyboardSurvivesItsPage() {
        auto* page = new QWidget;
        auto* result = new QPlainTextEdit(page);
        kvo::SoftKeyboard keyboard(page, result);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QPointer<QGroupBox> frame = keyboard.Keyboard();
        delete page;
        QVERIFY(frame.isNull());
    }
};

QTEST_MAIN(WidgetLifetimeTest)
#include "WidgetLifetimeTest.moc"
