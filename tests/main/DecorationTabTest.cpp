// Tab 3, the decoration templates, and the button "符号美化" on tab 0 that carries Result over.
#include "main/DecorationTemplates.h"
#include "main/LookAlikeTab.h"
#include "main/SSTab.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/PlainTextBox.h"
#include "tests/main/ExpectedDesign.h"
#include "tests/main/StartedMain.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace kvo;

// Every slot runs against a fresh StartedMain that init builds and cleanup destroys. A checked
// option, box text or tab chosen in one test function or data row is therefore never seen by the
// next.
class DecorationTabTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensWithItsControlsAndNoOptionSelected();
    void decorateWithoutAnOptionChangesNothing();
    void eachOptionAppliesItsTemplate_data();
    void eachOptionAppliesItsTemplate();
    void tryAllShowsEveryFormSeparatedByBlankLines();
    void theMarkerInsideTheInputStays();
    void optionsFormOneGroup();
    void command131CarriesResultToTabThree_data();
    void command131CarriesResultToTabThree();
    void everyCharacterSurvivesTheTab_data();
    void everyCharacterSurvivesTheTab();
    void pastedTextIsDecoratedExactly();

private:
    // Box and ExactBox look up the same object names. ExactBox is used where the test writes or
    // reads through ui::PlainTextBox's SetText and Text rather than through setPlainText and
    // toPlainText.
    QPlainTextEdit* Box(const char* name) const { return main_->Find<QPlainTextEdit>(name); }
    ui::PlainTextBox* ExactBox(const char* name) const { return main_->Find<ui::PlainTextBox>(name); }
    QRadioButton* Option(const QString& name) const { return main_->window->findChild<QRadioButton*>(name); }
    void Decorate(const QString& option, const QString& text);

    std::unique_ptr<test::StartedMain> main_;
};

void DecorationTabTest::init() {
    main_ = std::make_unique<test::StartedMain>();
}

void DecorationTabTest::cleanup() {
    main_.reset();
}

// Switches the panel to tab 3, puts the text into Text5, checks the option and clicks Command128
// ("马上美化"). The output then lands in Text6.
void DecorationTabTest::Decorate(const QString& option, const QString& text) {
    main_->window->Panel()->setCurrentIndex(3);
    Box("Text5")->setPlainText(text);
    QTest::mouseClick(Option(option), Qt::LeftButton);
    // Confirms that the click really checked the option. Otherwise Command128 would act on
    // whatever option was selected before, or on none.
    QVERIFY(Option(option)->isChecked());
    QTest::mouseClick(main_->Find<QPushButton>("Command128"), Qt::LeftButton);
}

// The three frames are checked by title and the two boxes by parent. The nine options, o1 to o8
// and oa, must all sit in Frame13, unchecked, with captions in order and stacked downward.
void DecorationTabTest::opensWithItsControlsAndNoOptionSelected() {
    QWidget* page = main_->window->TabPage(3);
    QCOMPARE(page->findChild<QGroupBox*>("Frame7")->title(), QStringLiteral("请输入美化文字"));
    QCOMPARE(page->findChild<QGroupBox*>("Frame8")->title(), QStringLiteral("输出结果"));
    auto* optionFrame = page->findChild<QGroupBox*>("Frame13");
    QCOMPARE(optionFrame->title(), QStringLiteral("美化方式选择"));
    QCOMPARE(Box("Text5")->parentWidget()->objectName(), QStringLiteral("Frame7"));
    QCOMPARE(Box("Text6")->parentWidget()->objectName(), QStringLiteral("Frame8"));
    const QStringList captions = {
        QStringLiteral("美化①"), QStringLiteral("美化②"), QStringLiteral("美化③"),
        QStringLiteral("美化④"), QStringLiteral("美化⑤"), QStringLiteral("美化⑥"),
        QStringLiteral("美化⑦"), QStringLiteral("美化⑧"), QStringLiteral("都试一试!")};
    int lastTop = -1;
    for (int index = 0; index < captions.size(); ++index) {
        // Indexes 0 to 7 map to o1 to o8 and index 8 maps to oa. For example, index 3 gives "o4",
        // whose caption must be 美化④.
        const QString name = index < 8 ? QStringLiteral("o%1").arg(index + 1) : QStringLiteral("oa");
        QRadioButton* option = Option(name);
        QVERIFY2(option, qPrintable(name));
        QCOMPARE(option->parentWidget(), optionFrame);
        QCOMPARE(option->text(), captions[index]);
        QVERIFY(!option->isChecked());
        // lastTop starts at -1, so an option at y = 0 still passes; after that each y must be
        // strictly greater than the one before.
        QVERIFY(option->y() > lastTop); // stacked from the top
        lastTop = option->y();
    }
    QCOMPARE(main_->Find<QPushButton>("Command128")->text(), QStringLiteral("马上美化"));
    auto* note = main_->Find<QLabel>("Label1");
    QCOMPARE(note->text(), QStringLiteral("八种Vexlo文字美化方式,任君选择.DIY你的QQ签名~!"));
    QVERIFY(note->font().bold());
}

// The window starts with no option checked, so a click on Command128 leaves Text6 as it was and
// opens no message box.
void DecorationTabTest::decorateWithoutAnOptionChangesNothing() {
    Box("Text5")->setPlainText(QStringLiteral("abc"));
    Box("Text6")->setPlainText(QStringLiteral("kept"));
    QTest::mouseClick(main_->Find<QPushButton>("Command128"), Qt::LeftButton);
    QCOMPARE(Box("Text6")->toPlainText(), QStringLiteral("kept"));
    QVERIFY(main_->seams.messages.isEmpty());
}

// Builds 24 rows: each of the 8 options with "abc", with a null QString and with two lines joined
// by "\n".
void DecorationTabTest::eachOptionAppliesItsTemplate_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    for (int index = 0; index < 8; ++index) {
        QTest::addRow("o%d abc", index + 1) << index << QStringLiteral("abc");
        QTest::addRow("o%d empty", index + 1) << index << QString();
        QTest::addRow("o%d two lines", index + 1) << index << QStringLiteral("第一行\n第二行");
    }
}

void DecorationTabTest::eachOptionAppliesItsTemplate() {
    QFETCH(int, index);
    QFETCH(QString, text);
    // Text6 is filled beforehand so that the comparison proves the output replaces its text rather
    // than adding to it.
    Box("Text6")->setPlainText(QStringLiteral("the user's edit"));
    Decorate(QStringLiteral("o%1").arg(index + 1), text);
    QCOMPARE(Box("Text6")->toPlainText(), test::ExpectedDecoration(index, text));
    QCOMPARE(Box("Text5")->toPlainText(), text);
}

void DecorationTabTest::tryAllShowsEveryFormSeparatedByBlankLines() {
    Decorate(QStringLiteral("oa"), QStringLiteral("abc"));
    QStringList forms;
    for (int index = 0; index < 8; ++index)
        forms.append(test::ExpectedDecoration(index, QStringLiteral("abc")));
    // The box holds the line breaks of its platform: each CR LF shows as one line break.
    QCOMPARE(Box("Text6")->toPlainText(), forms.join(QStringLiteral("\n\n")));
    // Eight one-line forms joined by "\n\n" give 8 blocks plus 7 empty blocks between them, 15 in
    // all. This holds only while no form of "abc" contains a line break itself.
    QCOMPARE(Box("Text6")->document()->blockCount(), 15);
}

// The input contains "<->", the same text as the template marker. Only the template's own marker
// is replaced, so o6 gives U+2593, then a<->b unchanged, then U+2593.
void DecorationTabTest::theMarkerInsideTheInputStays() {
    Decorate(QStringLiteral("o6"), QStringLiteral("a<->b"));
    QCOMPARE(Box("Text6")->toPlainText(),
             test::FromCodePoints("2593") + QStringLiteral("a<->b") + test::FromCodePoints("2593"));
}

// The options act as one exclusive group. Checking oa unchecks o2, and checking o8 unchecks oa.
// The last output is form 7, which belongs to o8.
void DecorationTabTest::optionsFormOneGroup() {
    Decorate(QStringLiteral("o2"), QStringLiteral("x"));
    Decorate(QStringLiteral("oa"), QStringLiteral("x"));
    QVERIFY(!Option(QStringLiteral("o2"))->isChecked());
    Decorate(QStringLiteral("o8"), QStringLiteral("x"));
    QVERIFY(!Option(QStringLiteral("oa"))->isChecked());
    QCOMPARE(Box("Text6")->toPlainText(), test::ExpectedDecoration(7, QStringLiteral("x")));
}

void DecorationTabTest::command131CarriesResultToTabThree_data() {
    QTest::addColumn<QString>("result");
    QTest::newRow("text") << QStringLiteral("頭髮★\n第二行");
    QTest::newRow("empty") << QString();
}

// Command131 on tab 0 switches to tab 3 and copies Result into Text5 without decorating it. Text6
// keeps the earlier o3 output, and o3 stays checked.
void DecorationTabTest::command131CarriesResultToTabThree() {
    QFETCH(QString, result);
    Decorate(QStringLiteral("o3"), QStringLiteral("earlier"));
    const QString decorated = Box("Text6")->toPlainText();
    main_->window->Panel()->setCurrentIndex(0);
    main_->window->LookAlike()->Result()->setPlainText(result);
    QTest::mouseClick(main_->Find<QPushButton>("Command131"), Qt::LeftButton);
    QCOMPARE(main_->window->Panel()->currentIndex(), 3);
    QCOMPARE(Box("Text5")->toPlainText(), result);
    QCOMPARE(Box("Text6")->toPlainText(), decorated);
    QVERIFY(Option(QStringLiteral("o3"))->isChecked());
}

// Each row holds characters that QTextDocument's plain-text conversion rewrites, such as U+00A0,
// U+2028 and U+2029, or line ends in CR LF and lone CR. The test therefore goes through SetText
// and Text.
void DecorationTabTest::everyCharacterSurvivesTheTab_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("no-break spaces and tabs") << QStringLiteral("\u00A0a\tb\u00A0");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b");
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b");
    QTest::newRow("CR LF and CR") << QStringLiteral("a\r\nb\rc");
}

// "符号美化" carries Result over, and "马上美化" and "都试一试!" decorate it, keeping every character.
void DecorationTabTest::everyCharacterSurvivesTheTab() {
    QFETCH(QString, text);
    ExactBox("Result")->SetText(text);
    QTest::mouseClick(main_->Find<QPushButton>("Command131"), Qt::LeftButton);
    QCOMPARE(main_->window->Panel()->Tab(), 3);
    QCOMPARE(ExactBox("Text5")->Text(), text);

    QTest::mouseClick(Option(QStringLiteral("o6")), Qt::LeftButton);
    QTest::mouseClick(main_->Find<QPushButton>("Command128"), Qt::LeftButton);
    // With o6 the whole text is wrapped once. For example, "a\r\nb\rc" becomes U+2593 a CR LF b CR
    // c U+2593, with every character kept.
    QCOMPARE(ExactBox("Text6")->Text(), QStringLiteral("\u2593") + text + QStringLiteral("\u2593"));

    QTest::mouseClick(Option(QStringLiteral("oa")), Qt::LeftButton);
    QTest::mouseClick(main_->Find<QPushButton>("Command128"), Qt::LeftButton);
    const QString all = ExactBox("Text6")->Text();
    QCOMPARE(all, DecorateWithAll(text));
    // The forms stand apart by CR LF CR LF, as written.
    QCOMPARE(all.count(QStringLiteral("\r\n\r\n")), 7 + text.count(QStringLiteral("\r\n\r\n")));
}

void DecorationTabTest::pastedTextIsDecoratedExactly() {
    main_->window->Panel()->SetTab(3);
    // The window must be active so that the click gives Text5 keyboard focus before Ctrl+V pastes
    // into it.
    QVERIFY(main_->Activate());
    const QString pasted = QStringLiteral("QQ\u00A0签名\t~");
    ui::SetClipboardText(pasted);
    QTest::mouseClick(ExactBox("Text5")->viewport(), Qt::LeftButton);
    QTest::keyClick(ExactBox("Text5"), Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(Option(QStringLiteral("o1")), Qt::LeftButton);
    QTest::mouseClick(main_->Find<QPushButton>("Command128"), Qt::LeftButton);
    // The kvo:: prefix is needed because the member Decorate(option, text) hides the free function
    // inside the class.
    QCOMPARE(ExactBox("Text6")->Text(), kvo::Decorate(0, pasted));
}

QTEST_MAIN(DecorationTabTest)
#include "DecorationTabTest.moc"
