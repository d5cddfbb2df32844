// Tabs 1 and 2, simplified to traditional and back: their controls, convert, copy without a message,
// clear, a mapping that fails, and texts longer than a line edit holds by default.
#include "main/SSTab.h"
#include "platform/codepage/LCMapString.h"
#include "platform/ui/Clipboard.h"
#include "tests/main/StartedMain.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace kvo;

namespace {

// The names of one tab's controls.
struct ScriptTabNames {
    // Drives tabs 1 and 2 through one set of data-driven tests. Each row carries a ScriptTabNames,
    // so the same clicks and checks run on both tabs. init builds a fresh test::StartedMain before
    // each test and cleanup destroys it. cleanup also undoes any dictionary folder that a
    // failing-mapping test pointed at an empty temporary directory. Controls are found by object
    // name through main_, and message boxes are read from main_->seams, where none may appear. tab
    // is the Panel index that the other names belong to.
    int tab;
    const char* input;
    const char* output;
    const char* convert;
    const char* copy;
    const char* clear;
};

// Convert, copy and clear are named Command122, Command124 and Command123 on tab 1; the numbers do
// not follow the buttons' order.
constexpr ScriptTabNames ToTraditionalTab{1, "Text1", "Text2", "Command122", "Command124", "Command123"};
constexpr ScriptTabNames ToSimplifiedTab{2, "Text3", "Text4", "Command125", "Command126", "Command127"};

} // namespace

// Lets ScriptTabNames be a QTest column type and be read back by QFETCH.
Q_DECLARE_METATYPE(ScriptTabNames)

class ScriptTabsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabsHaveTheirControls_data();
    void tabsHaveTheirControls();
    void convertReplacesTheOutput_data();
    void convertReplacesTheOutput();
    void copyWithoutMessage_data();
    void copyWithoutMessage();
    void clearEmptiesOutputThenInput_data();
    void clearEmptiesOutputThenInput();
    void failingMappingGivesSpaces();
    void longTextsAreTakenWhole_data();
    void longTextsAreTakenWhole();
    void failingMappingOfALongTextGivesAllItsSpaces();
    void boxesDrawTheirLineWhereTheFirstTabDoes_data();
    void boxesDrawTheirLineWhereTheFirstTabDoes();

private:
    // Both helpers search the window held by main_, so they work only between init and cleanup.
    QLineEdit* Box(const char* name) const { return main_->Find<QLineEdit>(name); }
    QPushButton* Button(const char* name) const { return main_->Find<QPushButton>(name); }
    // Supplies the single "names" column with one row per tab, for tests that need nothing else.
    static void AddBothTabs();

    std::unique_ptr<test::StartedMain> main_;
};

void ScriptTabsTest::init() {
    main_ = std::make_unique<test::StartedMain>();
}

void ScriptTabsTest::cleanup() {
    main_.reset();
    // Undoes the folders set by the failing-mapping tests, so they cannot affect the next test.
    codepage::SetDictionaryFolderForTesting(QString());
}

void ScriptTabsTest::AddBothTabs() {
    QTest::addColumn<ScriptTabNames>("names");
    QTest::newRow("simplified to traditional") << ToTraditionalTab;
    QTest::newRow("traditional to simplified") << ToSimplifiedTab;
}

void ScriptTabsTest::tabsHaveTheirControls_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("note");
    const QString note = QStringLiteral("注意:此功能需要Windows2000SP4以上操作系统支持");
    // Frames are written as "frame|title|box", buttons as "button|caption" and the note as
    // "label|text". Each is split on '|' below.
    QTest::newRow("tab 1") << 1 << QStringList{"Frame3|输入文本|Text1", "Frame4|显示结果|Text2"}
                           << QStringList{"Command122|转换为繁体", "Command124|复制结果",
                                          "Command123|清空内容"}
                           << "Label6|" + note;
    QTest::newRow("tab 2") << 2 << QStringList{"Frame5|输入文本|Text3", "Frame6|显示结果|Text4"}
                           << QStringList{"Command125|转换为简体", "Command126|复制结果",
                                          "Command127|清空内容"}
                           << "Label7|" + note;
}

void ScriptTabsTest::tabsHaveTheirControls() {
    QFETCH(int, tab);
    QFETCH(QStringList, frames);
    QFETCH(QStringList, buttons);
    QFETCH(QString, note);
    QWidget* page = main_->window->TabPage(tab);
    for (const QString& entry : frames) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        auto* frame = page->findChild<QGroupBox*>(parts[0]);
        QVERIFY2(frame, qPrintable(parts[0]));
        QCOMPARE(frame->title(), parts[1]);
        auto* box = frame->findChild<QLineEdit*>(parts[2]);
        QVERIFY2(box, qPrintable(parts[2]));
        QVERIFY(box->text().isEmpty());
        QVERIFY(!box->isReadOnly());
    }
    int lastLeft = -1;
    for (const QString& entry : buttons) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        auto* button = page->findChild<QPushButton*>(parts[0]);
        QVERIFY2(button, qPrintable(parts[0]));
        QCOMPARE(button->text(), parts[1]);
        // x must rise strictly, so the buttons sit in the listed order from left to right.
        QVERIFY(button->x() > lastLeft); // one row, left to right
        lastLeft = button->x();
    }
    const QStringList noteParts = note.split(QLatin1Char('|'));
    QCOMPARE(page->findChild<QLabel*>(noteParts[0])->text(), noteParts[1]);
}

void ScriptTabsTest::convertReplacesTheOutput_data() {
    QTest::addColumn<ScriptTabNames>("names");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("phrase to traditional") << ToTraditionalTab << "我的头发"
                                           << "我的頭髮";
    QTest::newRow("phrase to simplified") << ToSimplifiedTab << "後面的頭髮"
                                          << "后面的头发";
    QTest::newRow("empty") << ToTraditionalTab << ""
                           << "";
    QTest::newRow("empty back") << ToSimplifiedTab << ""
                                << "";
    // A character the code page cannot hold comes out as a single "?".
    QTest::newRow("outside the code page") << ToTraditionalTab << QString(QChar(0x0E01)) << "?";
    // Invisible format characters outside the code page show as "?" like any other.
    QTest::newRow("soft hyphen") << ToTraditionalTab << QString(QChar(0x00AD)) << "?";
    // Each of the two invisible characters becomes "?", while the characters on each side are
    // kept.
    QTest::newRow("zero-width space and variation selector")
        << ToSimplifiedTab << QStringLiteral("头\u200B发\uFE0F") << "头?发?";
    QTest::newRow("spaces kept") << ToSimplifiedTab << " a "
                                 << " a ";
}

void ScriptTabsTest::convertReplacesTheOutput() {
    QFETCH(ScriptTabNames, names);
    QFETCH(QString, input);
    QFETCH(QString, output);
    main_->window->Panel()->setCurrentIndex(names.tab);
    Box(names.input)->setText(input);
    // The output is edited before each conversion, so the result must replace it rather than add
    // to it. The second round shows that converting again gives the same text.
    Box(names.output)->setText(QStringLiteral("the user's edit"));
    QTest::mouseClick(Button(names.convert), Qt::LeftButton);
    QCOMPARE(Box(names.output)->text(), output);
    QCOMPARE(Box(names.input)->text(), input);
    Box(names.output)->setText(QStringLiteral("edited again"));
    QTest::mouseClick(Button(names.convert), Qt::LeftButton);
    QCOMPARE(Box(names.output)->text(), output);
    QVERIFY(main_->seams.messages.isEmpty());
}

void ScriptTabsTest::copyWithoutMessage_data() {
    AddBothTabs();
}

void ScriptTabsTest::copyWithoutMessage() {
    QFETCH(ScriptTabNames, names);
    main_->window->Panel()->setCurrentIndex(names.tab);
    Box(names.output)->setText(QStringLiteral("頭髮 后面"));
    QTest::mouseClick(Button(names.copy), Qt::LeftButton);
    QCOMPARE(ui::ClipboardText(), QStringLiteral("頭髮 后面"));
    Box(names.output)->clear();
    QTest::mouseClick(Button(names.copy), Qt::LeftButton);
    // With the output emptied, the copy leaves empty clipboard text.
    QCOMPARE(ui::ClipboardText(), QString());
    QVERIFY(main_->seams.messages.isEmpty());
}

void ScriptTabsTest::clearEmptiesOutputThenInput_data() {
    AddBothTabs();
}

void ScriptTabsTest::clearEmptiesOutputThenInput() {
    QFETCH(ScriptTabNames, names);
    main_->window->Panel()->setCurrentIndex(names.tab);
    Box(names.input)->setText(QStringLiteral("头发"));
    Box(names.output)->setText(QStringLiteral("頭髮"));
    // One click of the clear button empties both boxes.
    QTest::mouseClick(Button(names.clear), Qt::LeftButton);
    QCOMPARE(Box(names.input)->text(), QString());
    QCOMPARE(Box(names.output)->text(), QString());
}

void ScriptTabsTest::failingMappingGivesSpaces() {
    QTemporaryDir noDictionaries;
    QVERIFY(noDictionaries.isValid());
    // With an empty folder the mapping fails. "头发" gives 4 spaces, two per character of its ANSI
    // form. "a頭" gives 3 spaces: 1 for "a" and 2 for "頭".
    codepage::SetDictionaryFolderForTesting(noDictionaries.path());
    Box("Text1")->setText(QStringLiteral("头发"));
    QTest::mouseClick(Button("Command122"), Qt::LeftButton);
    QCOMPARE(Box("Text2")->text(), QStringLiteral("    "));
    Box("Text3")->setText(QStringLiteral("a頭"));
    QTest::mouseClick(Button("Command125"), Qt::LeftButton);
    QCOMPARE(Box("Text4")->text(), QStringLiteral("   "));
    QVERIFY(main_->seams.messages.isEmpty());
}

// Far beyond the 32,767 characters that a line edit takes by default.
constexpr int LongTextRepeats = 25000;

void ScriptTabsTest::longTextsAreTakenWhole_data() {
    QTest::addColumn<ScriptTabNames>("names");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    // Each repeat has 3 characters, so the input is 75,000 characters, well past the default
    // limit.
    QTest::newRow("to traditional") << ToTraditionalTab << QStringLiteral("头发 ").repeated(LongTextRepeats)
                                    << QStringLiteral("頭髮 ").repeated(LongTextRepeats);
    QTest::newRow("to simplified") << ToSimplifiedTab << QStringLiteral("頭髮 ").repeated(LongTextRepeats)
                                   << QStringLiteral("头发 ").repeated(LongTextRepeats);
}

// A long text pasted into the input box goes through the conversion and the copy whole.
void ScriptTabsTest::longTextsAreTakenWhole() {
    QFETCH(ScriptTabNames, names);
    QFETCH(QString, input);
    QFETCH(QString, output);
    main_->window->Panel()->setCurrentIndex(names.tab);
    QVERIFY(main_->Activate());
    // The text goes in through the clipboard and Ctrl+V, after a click that focuses the box, so
    // the paste path is the one tested.
    ui::SetClipboardText(input);
    QTest::mouseClick(Box(names.input), Qt::LeftButton);
    QTest::keyClick(Box(names.input), Qt::Key_V, Qt::ControlModifier);
    // Comparing lengths first makes a cut-off show plainly as a shorter size.
    QCOMPARE(Box(names.input)->text().size(), input.size());
    QCOMPARE(Box(names.input)->text(), input);
    QTest::mouseClick(Button(names.convert), Qt::LeftButton);
    QCOMPARE(Box(names.output)->text().size(), output.size());
    QCOMPARE(Box(names.output)->text(), output);
    // Emptying the clipboard first proves that the copy button wrote the output.
    ui::SetClipboardText(QString());
    QTest::mouseClick(Button(names.copy), Qt::LeftButton);
    QCOMPARE(ui::ClipboardText(), output);
}

// A failed mapping leaves every byte of the buffer a space: one for each byte of the input's ANSI form.
void ScriptTabsTest::failingMappingOfALongTextGivesAllItsSpaces() {
    QTemporaryDir noDictionaries;
    QVERIFY(noDictionaries.isValid());
    codepage::SetDictionaryFolderForTesting(noDictionaries.path());
    // The box takes all 75,000 characters, and the failed mapping gives 25000 × 5 = 125,000
    // spaces.
    const QString input = QStringLiteral("头发a").repeated(LongTextRepeats); // 5 bytes each
    Box("Text1")->setText(input);
    QCOMPARE(Box("Text1")->text(), input);
    QTest::mouseClick(Button("Command122"), Qt::LeftButton);
    QCOMPARE(Box("Text2")->text(), QString(5 * LongTextRepeats, QLatin1Char(' ')));
}

// The first row and column, inside a box's border, where its text leaves dark ink.
QPoint FirstInk(QWidget* box) {
    // Takes the smallest row and the smallest column separately, so they may come from different
    // pixels. When no pixel is dark, the image size comes back, e.g. (width, height).
    const QImage image = box->grab().toImage();
    const int border = 3; // the box's own border lines are lighter, but stay clear of their corners
    QPoint first(image.width(), image.height());
    for (int y = border; y < image.height() - border; ++y) {
        for (int x = border; x < image.width() - border; ++x) {
            // Only pixels with a gray value below 96 count as text.
            if (qGray(image.pixel(x, y)) < 96) {
                first.setY(qMin(first.y(), y));
                first.setX(qMin(first.x(), x));
            }
        }
    }
    return first;
}

void ScriptTabsTest::boxesDrawTheirLineWhereTheFirstTabDoes_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("box");
    QTest::newRow("Text1") << 1 << "Text1";
    QTest::newRow("Text2") << 1 << "Text2";
    QTest::newRow("Text3") << 2 << "Text3";
    QTest::newRow("Text4") << 2 << "Text4";
}

// The single-line boxes are drawn tall with their line at the top; the line keeps the same distance
// from the border as the first line of the multi-line boxes of tab 0, instead of touching the border.
void ScriptTabsTest::boxesDrawTheirLineWhereTheFirstTabDoes() {
    QFETCH(int, tab);
    QFETCH(QString, box);
    const QString text = QStringLiteral("头发的發展 Quick");
    // Source on tab 0, showing the same text, gives the reference position.
    main_->window->Panel()->setCurrentIndex(0);
    auto* source = main_->Find<QPlainTextEdit>("Source");
    source->setPlainText(text);
    const QPoint sourceInk = FirstInk(source);

    main_->window->Panel()->setCurrentIndex(tab);
    QLineEdit* single = Box(qPrintable(box));
    single->setText(text);
    const QPoint singleInk = FirstInk(single);
    // A y in the upper half shows that Source really drew ink, not the fallback height.
    QVERIFY2(sourceInk.y() < source->height() / 2, "no text drawn in Source");
    // Either coordinate may differ by at most one pixel.
    QVERIFY2(qAbs(singleInk.y() - sourceInk.y()) <= 1 && qAbs(singleInk.x() - sourceInk.x()) <= 1,
             qPrintable(QStringLiteral("ink at %1,%2; on tab 0 at %3,%4")
                            .arg(singleInk.x())
                            .arg(singleInk.y())
                            .arg(sourceInk.x())
                            .arg(sourceInk.y())));
}

QTEST_MAIN(ScriptTabsTest)
#include "ScriptTabsTest.moc"
