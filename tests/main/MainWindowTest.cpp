// The main window as started: its frame, picture, tabs and menus, the start-up setting, the tab items,
// the exit item and closing the window.
#include "main/LookAlikeTab.h"
#include "main/SSTab.h"
#include "main/frmImport.h"
#include "main/frmMain.h"
#include "main/frmReader.h"
#include "main/modVerConfig.h"
#include "platform/settings/Settings.h"
#include "platform/ui/PlainTextBox.h"
#include "platform/ui/Twips.h"
#include "tests/main/StartedMain.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QtTest>

using namespace kvo;

namespace {

// Starts the program through test::StartedMain in each slot and checks frmMain's fixed frame, its
// picture, the Panel tabs, the three menus and what the menu items, closing the window and pasting
// do. Controls are reached by object name through Find or through frmMain's accessors. Results are
// read back from main.seams, where message-box calls collect in messages and ended runs count in
// endCount. ChooseFromProgramMenu picks items with the mouse where focus matters and needs the
// window activated first. Placeholder is the prompt text that Source's Text() returns once the
// focus has left it.
const QString Placeholder = QStringLiteral("请在这里输入您要转换的文字,单击转换键便可进行转换了!");

// Picks an item of the menu "程序" with the mouse, as a user does.
void ChooseFromProgramMenu(frmMain& window, QAction* item) {
    // i0 is the menu titled "程序" in menusHoldEveryItem. The menu is opened by clicking the centre
    // of its title in the menu bar, as a user would.
    QMenu* menu = window.i0();
    QTest::mouseClick(window.menuBar(), Qt::LeftButton, {},
                      window.menuBar()->actionGeometry(menu->menuAction()).center());
    // The popup must be exposed before the item's rectangle inside it is clicked.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    // Polls until the popup has closed, so the caller's next check sees the state after the item's
    // handler has run.
    QTRY_VERIFY(!menu->isVisible());
}

// True when the focus widget is the page itself or lies inside it. False when no widget has the
// focus, because isAncestorOf gets a null child.
bool FocusIsOn(const QWidget* page) {
    return page->isAncestorOf(QApplication::focusWidget());
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startupWritesVerOnlyWhenEmpty_data();
    void startupWritesVerOnlyWhenEmpty();
    void startupSetsTheVersionsAndShowsTheWindow();
    void windowHasItsDesign();
    void panelHasFiveTabsOnTabZero();
    void menusHoldEveryItem();
    void tabItemsSetTheTab_data();
    void tabItemsSetTheTab();
    void tabItemsLeaveSourcesPromptAsItIs();
    void tabItemsDoNotMoveTheFocusIntoThePage();
    void contactItemDoesNothing();
    void exitAsksAndEndsOnlyOnOk_data();
    void exitAsksAndEndsOnlyOnOk();
    void closingTheWindowEndsMain();
    void noTextBoxTakesAPasteWithoutText();
};

// stored false means nothing is written before start. The rows show that startup writes "1" only
// when ver is missing or empty, and keeps "0" or any other text such as " x".
void MainWindowTest::startupWritesVerOnlyWhenEmpty_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("first start") << false << QString() << QStringLiteral("1");
    QTest::newRow("empty") << true << QString() << QStringLiteral("1");
    QTest::newRow("one") << true << QStringLiteral("1") << QStringLiteral("1");
    QTest::newRow("zero") << true << QStringLiteral("0") << QStringLiteral("0");
    QTest::newRow("other") << true << QStringLiteral(" x") << QStringLiteral(" x");
}

void MainWindowTest::startupWritesVerOnlyWhenEmpty() {
    QFETCH(bool, stored);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const QString app = QStringLiteral("kvo");
    const QString ver = QStringLiteral("ver");
    QString seenBefore = QStringLiteral("unread");
    // The hook runs before the startup code, so seenBefore holds the value that startup found. It
    // keeps "unread" only if the hook never ran, which the first compare would catch.
    test::StartedMain main([&] {
        if (stored)
            settings::SaveSetting(app, ver, ver, before);
        seenBefore = settings::GetSetting(app, ver, ver);
    });
    QCOMPARE(seenBefore, before);
    QCOMPARE(settings::GetSetting(app, ver, ver), after);
}

void MainWindowTest::startupSetsTheVersionsAndShowsTheWindow() {
    // Zeroing the globals first shows that this start set them to 1, not an earlier test.
    MainVersion = 0;
    DataVersion = 0;
    test::StartedMain main;
    QCOMPARE(MainVersion, qint16(1));
    QCOMPARE(DataVersion, qint16(1));
    QVERIFY(main.window->isVisible());
    // An endCount of 0 means startup did not end the program.
    QCOMPARE(main.seams.endCount, 0);
    // Without a skin setting the window keeps its design: the built-in picture shows.
    QVERIFY(main.window->Image1()->isVisible());
}

void MainWindowTest::windowHasItsDesign() {
    test::StartedMain main;
    frmMain* window = main.window.get();
    QCOMPARE(window->windowTitle(), QStringLiteral("Vexlo文字转换工具 1.5Beta"));
    // Sizes are in twips. Equal minimum and maximum sizes, together with the missing maximize
    // hint, make the frame fixed-size while it can still be minimized.
    QCOMPARE(window->ClientSizeTwips(), QSize(9465, 8025));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    const QList<QSize> iconSizes = window->windowIcon().availableSizes();
    // The failure message names the icon size that is missing.
    for (int size : {16, 32, 48})
        QVERIFY2(iconSizes.contains(QSize(size, size)), qPrintable(QString::number(size)));

    QLabel* image1 = main.Find<QLabel>("Image1");
    QVERIFY(image1);
    // Scaled contents are off and the alignment is top-left, so the pixmap shows at its own 636 by
    // 536 pixels. The label (9540 by 8040 twips) is slightly larger than the client area (9465 by
    // 8025 twips).
    QCOMPARE(image1->pixmap().size(), QSize(636, 536));
    QCOMPARE(image1->geometry(), ui::TwipsRect(0, 0, 9540, 8040));
    QVERIFY(!image1->hasScaledContents());
    QCOMPARE(image1->alignment(), Qt::AlignLeft | Qt::AlignTop);
}

void MainWindowTest::panelHasFiveTabsOnTabZero() {
    test::StartedMain main;
    auto* panel = main.Find<SSTab>("Panel");
    QVERIFY(panel);
    QCOMPARE(panel->geometry(), ui::TwipsRect(360, 360, 6375, 6975));
    const QStringList captions = {QStringLiteral("Vexlo转换"), QStringLiteral("简TO繁转换"),
                                  QStringLiteral("繁TO简转换"), QStringLiteral("符号美化"),
                                  QStringLiteral("程序升级")};
    QCOMPARE(panel->count(), captions.size());
    for (int tab = 0; tab < captions.size(); ++tab)
        QCOMPARE(panel->tabText(tab), captions[tab]);
    // The panel starts on tab 0.
    QCOMPARE(panel->property("Tab").toInt(), 0);
}

void MainWindowTest::menusHoldEveryItem() {
    test::StartedMain main;
    const QList<QAction*> menus = main.window->menuBar()->actions();
    QCOMPARE(menus.size(), 3);
    // The bar's order is i0, i2, i1, not numeric order. Each item is written as "objectName|text",
    // and a separator gets empty text, which gives "spt0|".
    const QStringList menuNames = {QStringLiteral("i0"), QStringLiteral("i2"), QStringLiteral("i1")};
    const QStringList menuCaptions = {QStringLiteral("程序"), QStringLiteral("皮肤"), QStringLiteral("关于")};
    const QList<QStringList> items = {
        {QStringLiteral("m0|进行<Vexlo转换>"), QStringLiteral("m1|进行<简TO繁转换>"),
         QStringLiteral("m2|进行<繁TO简转换>"), QStringLiteral("mQQ|QQ个性签名资料"), QStringLiteral("spt0|"),
         QStringLiteral("m3|打开<符号美化>"), QStringLiteral("m7|退出程序")},
        {QStringLiteral("m8|关闭/打开皮肤功能"), QStringLiteral("m9|更换皮肤")},
        {QStringLiteral("m4|关于 Vexlo文字转换"), QStringLiteral("m5|关于 作者"),
         QStringLiteral("m6|联系 我")},
    };
    for (int index = 0; index < 3; ++index) {
        QMenu* menu = menus[index]->menu();
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), menuNames[index]);
        QCOMPARE(menu->title(), menuCaptions[index]);
        QStringList actual;
        for (QAction* item : menu->actions())
            actual.append(item->objectName() + QLatin1Char('|') +
                          (item->isSeparator() ? QString() : item->text()));
        QCOMPARE(actual, items[index]);
    }
    QVERIFY(main.window->spt0()->isSeparator());
}

void MainWindowTest::tabItemsSetTheTab_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("startTab");
    QTest::addColumn<int>("tab");
    // In most rows the start tab differs from the target, so a missed switch would show. "m3 on
    // tab 3" checks choosing the current tab, and "m1 from tab 4" checks leaving the last tab.
    QTest::newRow("m0") << QStringLiteral("m0") << 2 << 0;
    QTest::newRow("m1") << QStringLiteral("m1") << 0 << 1;
    QTest::newRow("m2") << QStringLiteral("m2") << 0 << 2;
    QTest::newRow("m3") << QStringLiteral("m3") << 0 << 3;
    QTest::newRow("m3 on tab 3") << QStringLiteral("m3") << 3 << 3;
    QTest::newRow("m1 from tab 4") << QStringLiteral("m1") << 4 << 1;
}

void MainWindowTest::tabItemsSetTheTab() {
    QFETCH(QString, item);
    QFETCH(int, startTab);
    QFETCH(int, tab);
    test::StartedMain main;
    main.window->Panel()->SetTab(startTab);
    main.seams.messages.clear();
    auto* action = main.window->findChild<QAction*>(item);
    QVERIFY(action);
    // trigger() fires the item without opening the menu or moving the mouse, so only the tab
    // choice is checked.
    action->trigger();
    QCOMPARE(main.window->Panel()->Tab(), tab);
    QCOMPARE(main.seams.endCount, 0);
}

// The user has clicked into Source, which took the prompt away, and goes to other tabs by the menu and
// back: the prompt stays away, as the focus never left Source, until the user moves on to a control.
void MainWindowTest::tabItemsLeaveSourcesPromptAsItIs() {
    test::StartedMain main;
    // Clicks and focus checks need the window to be active; the test stops if activation fails.
    QVERIFY(main.Activate());
    ui::PlainTextBox* source = main.window->LookAlike()->Source();
    QTest::mouseClick(source->viewport(), Qt::LeftButton);
    QVERIFY(source->hasFocus());
    QCOMPARE(source->Text(), QString());

    const std::pair<QAction*, int> items[] = {
        {main.window->m1(), 1}, {main.window->m3(), 3}, {main.window->m2(), 2}, {main.window->m0(), 0}};
    for (const auto& [item, tab] : items) {
        ChooseFromProgramMenu(*main.window, item);
        QCOMPARE(main.window->Panel()->Tab(), tab);
        QCOMPARE(source->Text(), QString());
        // Tab 0's page holds Source, which keeps the focus, so FocusIsOn is only expected false on
        // the other pages.
        if (tab != 0)
            QVERIFY(!FocusIsOn(main.window->TabPage(tab)));
    }
    // Four menu trips later, Source still has the focus it got from the click.
    QVERIFY(source->hasFocus());

    // Now the user goes to tab 2 and clicks into its input box: Source has lost the focus.
    ChooseFromProgramMenu(*main.window, main.window->m2());
    QCOMPARE(source->Text(), QString());
    QTest::mouseClick(main.Find<QLineEdit>("Text3"), Qt::LeftButton);
    QVERIFY(main.Find<QLineEdit>("Text3")->hasFocus());
    // Only when Text3 takes the focus does Source show its prompt again.
    QCOMPARE(source->Text(), Placeholder);
    // None of this opened a message box.
    QVERIFY(main.seams.messages.isEmpty());
}

// The focus is in another tab's box: the menu shows tab 0 without entering Source, whose prompt stays.
void MainWindowTest::tabItemsDoNotMoveTheFocusIntoThePage() {
    test::StartedMain main;
    QVERIFY(main.Activate());
    ui::PlainTextBox* source = main.window->LookAlike()->Source();
    auto* text1 = main.Find<QLineEdit>("Text1");
    ChooseFromProgramMenu(*main.window, main.window->m1());
    // Showing tab 1 by the menu does not put the focus into its page; the click on Text1 does.
    QVERIFY(!FocusIsOn(main.window->TabPage(1)));
    QTest::mouseClick(text1, Qt::LeftButton);
    QVERIFY(text1->hasFocus());

    ChooseFromProgramMenu(*main.window, main.window->m0());
    QCOMPARE(main.window->Panel()->Tab(), 0);
    // Tab 0 is shown while the focus stays in Text1 on the hidden tab 1, so Source never gains and
    // loses focus and keeps its prompt.
    QVERIFY(!FocusIsOn(main.window->TabPage(0)));
    QCOMPARE(source->Text(), Placeholder);
    ChooseFromProgramMenu(*main.window, main.window->m3());
    QCOMPARE(source->Text(), Placeholder);
    QVERIFY(!FocusIsOn(main.window->TabPage(3)));
    // Back on its own tab, the box has the focus again.
    ChooseFromProgramMenu(*main.window, main.window->m1());
    // Showing tab 1 again hands the focus back to Text1, which had it when the tab was left.
    QVERIFY(text1->hasFocus());
    QCOMPARE(source->Text(), Placeholder);
}

void MainWindowTest::contactItemDoesNothing() {
    test::StartedMain main;
    main.window->Panel()->SetTab(2);
    // A window opened by m6 would raise this count of top-level widgets.
    const int windows = QApplication::topLevelWidgets().size();
    main.window->m6()->trigger();
    QCOMPARE(main.window->Panel()->Tab(), 2);
    QVERIFY(main.seams.messages.isEmpty());
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
}

void MainWindowTest::exitAsksAndEndsOnlyOnOk_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void MainWindowTest::exitAsksAndEndsOnlyOnOk() {
    QFETCH(bool, ok);
    test::StartedMain main;
    main.window->Panel()->SetTab(1);
    // The queued answer is what the next message box returns.
    main.seams.AnswerNext(ok ? ui::MsgResult::Ok : ui::MsgResult::Cancel);
    main.window->m7()->trigger();
    QCOMPARE(main.seams.messages.size(), 1);
    const ui::MessageBoxCall& call = main.seams.messages.first();
    QCOMPARE(call.text, QStringLiteral("您确定要退出程序吗?"));
    QCOMPARE(call.title, QStringLiteral("提示信息"));
    QCOMPARE(call.icon, ui::MsgIcon::None);
    QCOMPARE(call.buttons, ui::MsgButtons::OkCancel);
    // Ok counts one end and Cancel none. The tab and the window's visibility stay unchanged in
    // both cases.
    QCOMPARE(main.seams.endCount, ok ? 1 : 0);
    QCOMPARE(main.window->Panel()->Tab(), 1);
    QVERIFY(main.window->isVisible());
}

void MainWindowTest::closingTheWindowEndsMain() {
    test::StartedMain main;
    // close() returns true when the close is accepted. This route ends Main once and shows no
    // message box, unlike m7.
    QVERIFY(main.window->close());
    QCOMPARE(main.seams.endCount, 1);
    QVERIFY2(main.seams.messages.isEmpty(), "no confirmation");
}

// Every box that takes text in Main's windows (the main window's tabs, the reader, the skin package
// window): Ctrl+V over a selection while the clipboard holds data without text leaves it as it was.
void MainWindowTest::noTextBoxTakesAPasteWithoutText() {
    test::StartedMain main;
    // The order is fixed: windows[1] is the reader and windows[2] the skin package window, which
    // the guard closes by index.
    const QList<QWidget*> windows = {main.window.get(), frmReader::ShowWindow(), frmImport::ShowWindow()};
    // The guard also runs on the early return after a failure, so the secondary windows never
    // outlive the test.
    const auto closeSecondary = qScopeGuard([&] {
        windows[1]->close();
        windows[2]->close();
    });
    QStringList tried;
    // Records "windowName.boxName", takes the text and selection, then puts data with no formats
    // on the clipboard and sends Ctrl+V. Both values must come back unchanged.
    const auto pasteNothing = [&](QWidget* box, auto read, auto selection) {
        tried << box->window()->objectName() + QLatin1Char('.') + box->objectName();
        const QString before = read();
        const auto selected = selection();
        // A fresh QMimeData is made on each call, because the clipboard takes ownership of the
        // data it is given.
        QApplication::clipboard()->setMimeData(new QMimeData);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(read(), before);
        QCOMPARE(selection(), selected);
    };
    for (QWidget* window : windows) {
        for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>()) {
            if (box->isReadOnly())
                continue;
            // Selecting from 1 to 2 marks the middle character, so any paste would replace it and
            // show in the text.
            box->setPlainText(QStringLiteral("甲乙丙"));
            QTextCursor cursor = box->textCursor();
            cursor.setPosition(1);
            cursor.setPosition(2, QTextCursor::KeepAnchor);
            box->setTextCursor(cursor);
            pasteNothing(
                box, [box] { return box->document()->toRawText(); },
                [box] { return qMakePair(box->textCursor().anchor(), box->textCursor().position()); });
        }
        for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
            if (box->isReadOnly())
                continue;
            box->setText(QStringLiteral("甲乙丙"));
            // Selects one character from index 1, the middle one.
            box->setSelection(1, 1);
            pasteNothing(
                box, [box] { return box->text(); },
                [box] { return qMakePair(box->selectionStart(), box->selectionLength()); });
        }
        // A failed QCOMPARE inside pasteNothing only returns from the lambda, so the failure is
        // checked here to stop before the next window.
        if (QTest::currentTestFailed())
            return;
    }
    // Sorting makes the result independent of findChildren's order. The list pins exactly which
    // editable boxes exist, so adding one or making one read-only changes the result.
    tried.sort();
    QCOMPARE(tried, QStringList({"frmImport.Text1", "frmMain.Result", "frmMain.Source", "frmMain.Text1",
                                 "frmMain.Text2", "frmMain.Text3", "frmMain.Text4", "frmMain.Text5",
                                 "frmMain.Text6", "frmReader.Text1"}));
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
