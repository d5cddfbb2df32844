// The soft keyboard on tab 0: its keys at their places typing into Result, the visibility and pin
// states, and the drag of the frame.
#include "main/SoftKeyboard.h"
#include "main/LookAlikeTab.h"
#include "main/SSTab.h"
#include "platform/ui/Twips.h"
#include "tests/main/ExpectedDesign.h"
#include "tests/main/StartedMain.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTextCursor>
#include <QtTest>

using namespace kvo;
using kvo::test::FromCodePoints;

namespace {

// Panel's controls are placed from the tab control's corner; its page starts below the strip of tabs.
QRect OnPanelPage(int left, int top, int width, int height) {
    // The page's origin sits 360 twips below the tab control's corner, so a design top of 3000
    // becomes 2640 twips on the page. TwipsRect then turns twips into pixels at 15 twips each,
    // which gives 176 pixels.
    return ui::TwipsRect(left, top - 360, width, height);
}

} // namespace

// Each case starts a whole Main through StartedMain, finds controls by their object names and
// drives them with QTest mouse events. The keyboard frame is a QGroupBox on tab 0, and its state
// is read through the window's own Keyboard() accessor.
class SoftKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh StartedMain for each case, so visibility, pin caption, drag position and the chosen
    // key page never carry over from an earlier case.
    void init();
    // Destroying StartedMain closes the window and clears the advertisement draw before the next
    // case starts its own.
    void cleanup();

    void startsHiddenAndUnpinned();
    void frameAndControlsHaveTheirDesign();
    void everyKeyTypesItsTextFromItsPlace();
    void keysReplaceTheSelectionAndKeepTheCaret();
    void keysKeepTheBreaksAroundTheSelection();
    void specialKeys_data();
    void specialKeys();
    void visibilityAndPin_data();
    void visibilityAndPin();
    void pinCaptionOtherThanYUnpins();
    void leftDragMovesOnReleaseByTheWholeDisplacement();
    void pressAndReleaseAtOnePointStaysPut();
    void otherButtonsDoNotMove_data();
    void otherButtonsDoNotMove();
    void releaseFarOutsideTheWindowMovesOutOfView();
    void dragFromAControlOfTheFrameDoesNotMove_data();
    void dragFromAControlOfTheFrameDoesNotMove();
    void switchingMainTabsKeepsTheKeyboard();
    void everySymbolHasAGlyphInAnInstalledFont();

private:
    // The frame widget found by name. It is not the object returned by main_->window->Keyboard(),
    // which the cases use for AutoHideKeyboard and Drag.
    QGroupBox* Keyboard() const { return main_->Find<QGroupBox>("Keyboard"); }
    // Searches the whole window, so each Command name must be unique in it; a missing name gives
    // null.
    QPushButton* Button(const QString& name) const { return main_->window->findChild<QPushButton*>(name); }
    // The typing target lives on the LookAlike tab and is reached through the window rather than
    // by name.
    QPlainTextEdit* Result() const { return main_->window->LookAlike()->Result(); }
    // Turns one word of a visibilityAndPin script into one left click.
    void Do(const QString& action);

    // Owns the started Main for one case and is null between cleanup and the next init.
    std::unique_ptr<test::StartedMain> main_;
};

void SoftKeyboardTest::init() {
    main_ = std::make_unique<test::StartedMain>();
}

void SoftKeyboardTest::cleanup() {
    main_.reset();
}

void SoftKeyboardTest::Do(const QString& action) {
    // Command4 shows the keyboard, Command5 closes it, Command130 is the pin and Command98 is an
    // ordinary key (☆). The word "result" clicks Result's viewport, where a QPlainTextEdit
    // receives its mouse input. Any other word fails the case with that word as the message.
    if (action == QStringLiteral("show"))
        QTest::mouseClick(Button(QStringLiteral("Command4")), Qt::LeftButton);
    else if (action == QStringLiteral("close"))
        QTest::mouseClick(Button(QStringLiteral("Command5")), Qt::LeftButton);
    else if (action == QStringLiteral("pin"))
        QTest::mouseClick(Button(QStringLiteral("Command130")), Qt::LeftButton);
    else if (action == QStringLiteral("key"))
        QTest::mouseClick(Button(QStringLiteral("Command98")), Qt::LeftButton);
    else if (action == QStringLiteral("result"))
        QTest::mouseClick(Result()->viewport(), Qt::LeftButton);
    else
        QFAIL(qPrintable(action));
}

// Checks the defaults together: hidden, pin caption "y" and AutoHideKeyboard on. A click into
// Result while the keyboard is hidden does not bring it up.
void SoftKeyboardTest::startsHiddenAndUnpinned() {
    QVERIFY(!Keyboard()->isVisible());
    QCOMPARE(Button(QStringLiteral("Command130"))->text(), QStringLiteral("y"));
    // Caption "y" goes with auto-hide on; visibilityAndPin checks that pairing in every row.
    QVERIFY(main_->window->Keyboard()->AutoHideKeyboard());
    Do(QStringLiteral("result"));
    QVERIFY(!Keyboard()->isVisible());
}

// Checks the frame, its tab control of key pages and its side column against the design in twips.
void SoftKeyboardTest::frameAndControlsHaveTheirDesign() {
    QCOMPARE(Keyboard()->title(), QStringLiteral("个性符号键盘"));
    // The frame's design place is given on the panel, so OnPanelPage shifts it onto tab 0's page.
    QCOMPARE(Keyboard()->geometry(), OnPanelPage(1440, 3000, 3615, 3015));
    // Being a child of tab 0's page makes the frame disappear with that page, as
    // switchingMainTabsKeepsTheKeyboard shows.
    QCOMPARE(Keyboard()->parentWidget(), main_->window->TabPage(0));
    QCOMPARE(Button(QStringLiteral("Command4"))->geometry(), OnPanelPage(3120, 5760, 495, 375));
    QCOMPARE(Button(QStringLiteral("Command4"))->text(), QStringLiteral("符号"));

    auto* keyTabs = Keyboard()->findChild<SSTab*>(QStringLiteral("SSTab2"));
    QVERIFY(keyTabs);
    // Children of the frame are placed from the frame's own corner, so no strip offset applies
    // here.
    QCOMPARE(keyTabs->geometry(), ui::TwipsRect(120, 240, 3075, 2655));
    // Five key pages, with the first one current at the start.
    QCOMPARE(keyTabs->count(), 5);
    QCOMPARE(keyTabs->Tab(), 0);

    QPushButton* close = Button(QStringLiteral("Command5"));
    QCOMPARE(close->text(), QStringLiteral("×"));
    QCOMPARE(close->toolTip(), QStringLiteral("关闭软键盘"));
    // The close button, the pin and the hint share one column at x 3240 to 3280 twips. That is
    // right of the key pages, which end at 120 + 3075 = 3195.
    QCOMPARE(close->geometry(), ui::TwipsRect(3240, 240, 255, 255));
    QPushButton* pin = Button(QStringLiteral("Command130"));
    QCOMPARE(pin->toolTip(), QStringLiteral("固定"));
    QCOMPARE(pin->geometry(), ui::TwipsRect(3240, 600, 255, 255));
    auto* hint = Keyboard()->findChild<QLabel*>(QStringLiteral("Label15"));
    QVERIFY(hint);
    QCOMPARE(hint->text(), QStringLiteral("可拖动此软键盘"));
    QCOMPARE(hint->geometry(), ui::TwipsRect(3280, 960, 255, 1575));

    // The keyboard lies in front of the controls of its tab.
    const QObjectList siblings = main_->window->TabPage(0)->children();
    // Qt keeps children in stacking order with the last one drawn on top, so the frame being last
    // means nothing else on the page covers it.
    QCOMPARE(siblings.last(), Keyboard());
}

// Walks the whole ExpectedKeys table, checking each key's page, grid place and caption, then
// clicks the key, which must type exactly its text.
void SoftKeyboardTest::everyKeyTypesItsTextFromItsPlace() {
    auto* keyTabs = Keyboard()->findChild<SSTab*>(QStringLiteral("SSTab2"));
    Do(QStringLiteral("show"));
    for (const test::ExpectedKey& key : test::ExpectedKeys) {
        const QString name = QStringLiteral("Command%1").arg(key.number);
        QPushButton* button = Button(name);
        QVERIFY2(button, qPrintable(name));
        // Each key belongs to the page of SSTab2 that its table row names.
        QCOMPARE(button->parentWidget(), keyTabs->widget(key.tab));
        // Keys lie on a 480-twip grid that starts at 120,120, and a double-span key is 855 wide,
        // one pitch plus 375. For column 3, row 2 the key's corner is at 1080, 600 twips.
        QCOMPARE(button->geometry(), ui::TwipsRect(120 + (key.column - 1) * 480, 120 + (key.row - 1) * 480,
                                                   key.span == 2 ? 855 : 375, 375));
        // The table holds each key's text as code points in a Latin-1 string. FromCodePoints
        // builds the QString that the key shows and types.
        const QString text = FromCodePoints(QString::fromLatin1(key.codePoints));
        // Key 27 is the one key whose caption differs from what it types; specialKeys checks what
        // it types.
        QCOMPARE(button->text(), key.number == 27 ? QStringLiteral("PS") : text);

        // The key's page is made current before the click, as a user would have to do.
        keyTabs->SetTab(key.tab);
        // Cleared each time so that Result holds only this key's text.
        Result()->clear();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(Result()->toPlainText(), text);
    }
}

// With "b" of "abc" selected, a key replaces the selection and leaves the caret unselected right
// after what it typed, at position 2. A second key then types at the caret and moves it to 3.
void SoftKeyboardTest::keysReplaceTheSelectionAndKeepTheCaret() {
    Do(QStringLiteral("show"));
    Result()->setPlainText(QStringLiteral("abc"));
    QTextCursor cursor = Result()->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    Result()->setTextCursor(cursor);
    QTest::mouseClick(Button(QStringLiteral("Command99")), Qt::LeftButton); // ★
    QCOMPARE(Result()->toPlainText(), QStringLiteral("a★c"));
    QCOMPARE(Result()->textCursor().position(), 2);
    QVERIFY(!Result()->textCursor().hasSelection());
    QTest::mouseClick(Button(QStringLiteral("Command98")), Qt::LeftButton); // ☆
    QCOMPARE(Result()->toPlainText(), QStringLiteral("a★☆c"));
    QCOMPARE(Result()->textCursor().position(), 3);
}

// A key over a selection that runs from the start of a line into the next: the breaks outside the
// selection keep their kind, and Result reads back exactly.
void SoftKeyboardTest::keysKeepTheBreaksAroundTheSelection() {
    Do(QStringLiteral("show"));
    // Set through the LookAlike's own SetText so that the paragraph separators, the no-break space
    // and the CR LF go in as written and can be read back with Text.
    main_->window->LookAlike()->Result()->SetText(QStringLiteral("a\u2029b\u00A0c\r\nd\u2029e"));
    QTextCursor cursor = Result()->textCursor();
    cursor.setPosition(2);                          // the start of "b c"
    cursor.setPosition(7, QTextCursor::KeepAnchor); // into "d", across the CR LF
    Result()->setTextCursor(cursor);
    QTest::mouseClick(Button(QStringLiteral("Command99")), Qt::LeftButton); // ★
    // The selection runs from the start of "b" into "d", so only "b c", the CR LF and "d" go; ★
    // lands between the two U+2029 that stay.
    QCOMPARE(main_->window->LookAlike()->Result()->Text(), QStringLiteral("a\u2029★\u2029e"));
    QCOMPARE(Result()->textCursor().position(), 3);
}

// Keys whose typed text is unusual: the PS key, a key typing four characters, symbols found on two
// keys, a key whose text includes an ASCII tilde, and a private-use character.
void SoftKeyboardTest::specialKeys_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::newRow("PS") << QStringLiteral("Command27") << FromCodePoints("3117 73");
    QTest::newRow("four at once") << QStringLiteral("Command48") << FromCodePoints("2488 2489 248A 248B");
    QTest::newRow("first 乄") << QStringLiteral("Command25") << FromCodePoints("4E44");
    QTest::newRow("second 乄") << QStringLiteral("Command68") << FromCodePoints("4E44");
    QTest::newRow("first ψ") << QStringLiteral("Command88") << FromCodePoints("3C8");
    QTest::newRow("second ψ") << QStringLiteral("Command97") << FromCodePoints("3C8");
    QTest::newRow("ASCII tilde") << QStringLiteral("Command24") << FromCodePoints("2571 7E 2198");
    QTest::newRow("private use") << QStringLiteral("Command67") << FromCodePoints("E7F2");
}

// Each key types between x and y with the caret at 1. Afterwards the caret must sit just after the
// typed text, counted in UTF-16 units, so the four characters of "four at once" leave it at 5.
void SoftKeyboardTest::specialKeys() {
    QFETCH(QString, key);
    QFETCH(QString, typed);
    Do(QStringLiteral("show"));
    Result()->setPlainText(QStringLiteral("xy"));
    QTextCursor cursor = Result()->textCursor();
    cursor.setPosition(1);
    Result()->setTextCursor(cursor);
    QTest::mouseClick(Button(key), Qt::LeftButton);
    QCOMPARE(Result()->toPlainText(), QLatin1Char('x') + typed + QLatin1Char('y'));
    QCOMPARE(Result()->textCursor().position(), 1 + typed.size());
}

// Each row is a space-separated script of Do words, then the expected visibility and pin caption,
// where "y" is unpinned and "x" pinned. Closing resets the pin, so a later show hides again on a
// click into Result, and a key click while pinned keeps the keyboard up.
void SoftKeyboardTest::visibilityAndPin_data() {
    QTest::addColumn<QString>("actions");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("pin");
    QTest::newRow("show") << "show" << true << "y";
    QTest::newRow("show, click into Result") << "show result" << false << "y";
    QTest::newRow("pinned, click into Result") << "show pin result" << true << "x";
    QTest::newRow("unpinned again") << "show pin result pin result" << false << "y";
    QTest::newRow("pinned, close") << "show pin close" << false << "y";
    QTest::newRow("closed pin, show, click") << "show pin close show result" << false << "y";
    QTest::newRow("pinned, key") << "show pin key" << true << "x";
    QTest::newRow("show twice") << "show show" << true << "y";
    QTest::newRow("close while hidden") << "close" << false << "y";
}

void SoftKeyboardTest::visibilityAndPin() {
    QFETCH(QString, actions);
    QFETCH(bool, visible);
    QFETCH(QString, pin);
    // Splits on single spaces, so an empty word from a doubled space would reach Do's failure
    // branch.
    for (const QString& action : actions.split(QLatin1Char(' ')))
        Do(action);
    QCOMPARE(Keyboard()->isVisible(), visible);
    QCOMPARE(Button(QStringLiteral("Command130"))->text(), pin);
    // The caption and AutoHideKeyboard must agree in every row.
    QCOMPARE(main_->window->Keyboard()->AutoHideKeyboard(), pin == QStringLiteral("y"));
}

// The pin treats only the exact caption "y" as unpinned. With "Y" set and auto-hide turned off by
// hand, a click counts as unpinning and restores both "y" and auto-hide.
void SoftKeyboardTest::pinCaptionOtherThanYUnpins() {
    Do(QStringLiteral("show"));
    QPushButton* pin = Button(QStringLiteral("Command130"));
    pin->setText(QStringLiteral("Y"));
    main_->window->Keyboard()->SetAutoHideKeyboard(false);
    Do(QStringLiteral("pin"));
    QCOMPARE(pin->text(), QStringLiteral("y"));
    QVERIFY(main_->window->Keyboard()->AutoHideKeyboard());
}

void SoftKeyboardTest::leftDragMovesOnReleaseByTheWholeDisplacement() {
    Do(QStringLiteral("show"));
    const QRect before = Keyboard()->geometry();
    // 300 twips right and 150 down are 20 and 10 pixels.
    QTest::mousePress(Keyboard(), Qt::LeftButton, {}, QPoint(12, 195));
    // The press alone moves nothing.
    QCOMPARE(Keyboard()->geometry(), before);
    QTest::mouseRelease(Keyboard(), Qt::LeftButton, {}, QPoint(32, 205));
    // The release moves the frame by the whole press-to-release displacement, 20 and 10 pixels.
    QCOMPARE(Keyboard()->geometry(), before.translated(20, 10));
    // Drag keeps both points in twips, so x 12 becomes 180 and y 205 becomes 3075.
    QCOMPARE(main_->window->Keyboard()->Drag().DragStartX, 12 * 15);
    QCOMPARE(main_->window->Keyboard()->Drag().DragEndY, 205 * 15);
    // The same place in design terms: 300 and 150 twips added to the frame's panel position.
    QCOMPARE(Keyboard()->geometry(), OnPanelPage(1440 + 300, 3000 + 150, 3615, 3015));
}

// A release at the press point is a zero displacement, so the frame stays where it was.
void SoftKeyboardTest::pressAndReleaseAtOnePointStaysPut() {
    Do(QStringLiteral("show"));
    const QRect before = Keyboard()->geometry();
    QTest::mousePress(Keyboard(), Qt::LeftButton, {}, QPoint(40, 196));
    QTest::mouseRelease(Keyboard(), Qt::LeftButton, {}, QPoint(40, 196));
    QCOMPARE(Keyboard()->geometry(), before);
}

void SoftKeyboardTest::otherButtonsDoNotMove_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

// A right or middle press and release moves nothing. With the keyboard unpinned, it does not hide
// the keyboard either.
void SoftKeyboardTest::otherButtonsDoNotMove() {
    QFETCH(Qt::MouseButton, button);
    Do(QStringLiteral("show"));
    const QRect before = Keyboard()->geometry();
    QTest::mousePress(Keyboard(), button, {}, QPoint(12, 195));
    QTest::mouseRelease(Keyboard(), button, {}, QPoint(80, 120));
    QCOMPARE(Keyboard()->geometry(), before);
    QVERIFY(Keyboard()->isVisible());
}

void SoftKeyboardTest::releaseFarOutsideTheWindowMovesOutOfView() {
    Do(QStringLiteral("show"));
    const QRect before = Keyboard()->geometry();
    QTest::mousePress(Keyboard(), Qt::LeftButton, {}, QPoint(12, 195));
    QTest::mouseRelease(Keyboard(), Qt::LeftButton, {}, QPoint(-2000, 1500));
    // There is no clamping. A press at 12,195 and a release at -2000,1500 move the frame by -2012
    // and 1305 pixels, outside the window.
    const QRect moved = before.translated(-2012, 1305);
    QCOMPARE(Keyboard()->geometry(), moved);
    Do(QStringLiteral("close"));
    Do(QStringLiteral("show"));
    // Close followed by show keeps the moved place rather than going back to the design.
    QCOMPARE(Keyboard()->geometry(), moved);
}

// Two cases: a press on the hint label and a press on the bare area of a key page.
void SoftKeyboardTest::dragFromAControlOfTheFrameDoesNotMove_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("Label15") << QStringLiteral("Label15");
    QTest::newRow("free area of a key page") << QStringLiteral("page");
}

// Only the frame itself is a handle: a press on the hint label, or between the keys of a page, passes
// on to the frame but starts no drag.
void SoftKeyboardTest::dragFromAControlOfTheFrameDoesNotMove() {
    QFETCH(QString, control);
    Do(QStringLiteral("show"));
    QWidget* target = nullptr;
    QPoint press;
    if (control == QStringLiteral("Label15")) {
        target = Keyboard()->findChild<QLabel*>(QStringLiteral("Label15"));
        press = target->geometry().center();
    } else {
        auto* keyTabs = Keyboard()->findChild<SSTab*>(QStringLiteral("SSTab2"));
        target = keyTabs->currentWidget();
        // Between the first two keys of the first row: 540 twips from the page's left, 150 from its top.
        press = target->mapTo(Keyboard(), QPoint(36, 10));
    }
    // Makes sure the press point hits the target itself and not a key or the frame.
    QCOMPARE(Keyboard()->childAt(press), target);
    const QRect before = Keyboard()->geometry();
    QTest::mousePress(Keyboard(), Qt::LeftButton, {}, press);
    // Two different displacements, and neither of them moves the frame.
    QTest::mouseRelease(Keyboard(), Qt::LeftButton, {}, press + QPoint(20, 10));
    QCOMPARE(Keyboard()->geometry(), before);
    QTest::mousePress(Keyboard(), Qt::LeftButton, {}, press);
    QTest::mouseRelease(Keyboard(), Qt::LeftButton, {}, press + QPoint(-300, 200));
    QCOMPARE(Keyboard()->geometry(), before);

    // The frame itself still drags afterwards.
    QTest::mousePress(Keyboard(), Qt::LeftButton, {}, QPoint(12, 195));
    QTest::mouseRelease(Keyboard(), Qt::LeftButton, {}, QPoint(32, 205));
    // Measured from the unmoved place, so the ignored presses left nothing behind that shifts the
    // real drag.
    QCOMPARE(Keyboard()->geometry(), before.translated(20, 10));
}

// Moves the frame and picks key page 3. Leaving tab 0 must hide the keyboard with its page, and
// coming back must show it in the same place, on the same key page.
void SoftKeyboardTest::switchingMainTabsKeepsTheKeyboard() {
    Do(QStringLiteral("show"));
    auto* keyTabs = Keyboard()->findChild<SSTab*>(QStringLiteral("SSTab2"));
    keyTabs->SetTab(3);
    QTest::mousePress(Keyboard(), Qt::LeftButton, {}, QPoint(12, 195));
    // A drag by -10,-5 pixels, so the kept geometry is not the design one.
    QTest::mouseRelease(Keyboard(), Qt::LeftButton, {}, QPoint(2, 190));
    const QRect moved = Keyboard()->geometry();
    main_->window->Panel()->SetTab(2);
    QVERIFY(!Keyboard()->isVisible());
    main_->window->Panel()->SetTab(0);
    QVERIFY(Keyboard()->isVisible());
    QCOMPARE(Keyboard()->geometry(), moved);
    QCOMPARE(keyTabs->Tab(), 3);
}

void SoftKeyboardTest::everySymbolHasAGlyphInAnInstalledFont() {
    // What the keyboard and the decoration templates show must not come out as empty boxes on a fresh
    // machine with the fonts that the install step adds. The two private-use keys show their GB 18030
    // characters, and the pin draws its two states as ⍓ and ⌧.
    QString shown = FromCodePoints("2FFA 2E97 2353 2327");
    for (const test::ExpectedKey& key : test::ExpectedKeys) {
        const QString text = FromCodePoints(QString::fromLatin1(key.codePoints));
        // The two private-use keys are left out, since the characters they display are among the
        // extras above.
        if (text != FromCodePoints("E7F2") && text != FromCodePoints("E823"))
            shown += text;
    }
    // Adds the eight decoration templates, each filled with an empty argument.
    for (int index = 0; index < 8; ++index)
        shown += test::ExpectedDecoration(index, QString());

    QList<QRawFont> fonts;
    // One raw font per installed family; families that give no valid raw font are skipped by the
    // check below.
    for (const QString& family : QFontDatabase::families())
        fonts.append(QRawFont::fromFont(QFont(family)));
    // toUcs4 yields whole code points, so a character outside the BMP is looked up once and not as
    // two surrogate halves.
    for (const char32_t character : shown.toUcs4()) {
        const bool covered = std::any_of(fonts.begin(), fonts.end(), [&](const QRawFont& font) {
            return font.isValid() && font.supportsCharacter(static_cast<uint>(character));
        });
        // A failure names the missing character as U+ followed by hex digits, zero-padded to at
        // least four.
        QVERIFY2(covered, qPrintable(QStringLiteral("U+%1").arg(static_cast<uint>(character), 4, 16,
                                                                QLatin1Char('0'))));
    }
}

// QTEST_MAIN supplies main, creates the application object and runs each private slot as a case,
// with init and cleanup around each one.
QTEST_MAIN(SoftKeyboardTest)
#include "SoftKeyboardTest.moc"
