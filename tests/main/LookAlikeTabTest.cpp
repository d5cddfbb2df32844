// Tab 0, the look-alike conversion, with the real Data.dll registered in the test's own store: the
// prompt rules, convert, copy, clear, a missing library and the release when the window closes.
#include "main/LookAlikeTab.h"
#include "Cls.h"
#include "main/SSTab.h"
#include "platform/com/ComRuntime.h"
#include "platform/ui/Clipboard.h"
#include "tests/main/StartedMain.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

using namespace kvo;

namespace {

// This is the prompt Source shows, 27 QChars long. The focus rows use versions one character
// longer, one shorter and with a leading space to show that only this exact text counts as the
// prompt.
const QString Placeholder = QStringLiteral("请在这里输入您要转换的文字,单击转换键便可进行转换了!");

// Tests that call this first expect conversion to work, and tests that skip it see the library as
// missing. Only S_OK counts as success.
bool RegisterData() {
    const QString path = qEnvironmentVariable("KVO_BIN_DIR") + QStringLiteral("/Data.dll");
    return com::RegisterServer(path.toStdString()) == com::S_OK;
}

// The library's own answer for a text, through a separate instance: what Result must show.
QString Changed(const QString& text) {
    // Failures return "<no instance>" or "<failed>". A comparison against Result then fails
    // visibly instead of matching an empty box.
    void* object = nullptr;
    if (com::CreateInstance(CLSID_clsChg, IID__clsChg, &object) != com::S_OK)
        return QStringLiteral("<no instance>");
    auto* converter = static_cast<_clsChg*>(object);
    // The length is passed explicitly, so the BSTR holds exactly text.size() UTF-16 units,
    // including any line or paragraph separators.
    com::BSTR source = com::SysAllocStringLen(reinterpret_cast<const char16_t*>(text.utf16()),
                                              static_cast<uint32_t>(text.size()));
    com::VARIANT result;
    com::VariantInit(&result);
    QString changed = QStringLiteral("<failed>");
    // Only a successful call that returns a BSTR variant counts; any other vt leaves "<failed>".
    if (converter->Changer(source, &result) == com::S_OK && result.vt == com::VT_BSTR) {
        const std::u16string_view view = com::BstrView(result.bstrVal);
        changed = QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
    }
    // VariantClear frees the returned BSTR and SysFreeString frees the input. Release then drops
    // the reference that CreateInstance gave, so no instance outlives the call.
    com::VariantClear(&result);
    com::SysFreeString(source);
    converter->Release();
    return changed;
}

} // namespace

// Each test gets a fresh StartedMain from init. Source and Result are reached through the window's
// look-alike tab, and Button finds the tab's push buttons by object name.
class LookAlikeTabTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensWithThePromptAndItsControls();
    void convertsThePromptRightAway();
    void convertsWithOneInstancePerWindow();
    void focusRemovesAndRestoresThePrompt_data();
    void focusRemovesAndRestoresThePrompt();
    void focusMovesBeforeTheClickActs();
    void clearEmptiesBothBoxesWithoutThePrompt();
    void copyPutsResultOnTheClipboardAndConfirms_data();
    void copyPutsResultOnTheClipboardAndConfirms();
    void pastedTextGoesThroughConvertAndCopyExactly();
    void convertAndCopyKeepEveryCharacter_data();
    void convertAndCopyKeepEveryCharacter();
    void typedTextIsConvertedExactly();
    void missingLibraryIsReportedAndTheNextClickRetries();
    void closingTheWindowReleasesTheInstance();

private:
    ui::PlainTextBox* Source() const { return main_->window->LookAlike()->Source(); }
    ui::PlainTextBox* Result() const { return main_->window->LookAlike()->Result(); }
    QPushButton* Button(const char* name) const { return main_->Find<QPushButton>(name); }
    void PasteConvertAndCopy(const QString& text);

    std::unique_ptr<test::StartedMain> main_;
};

// The user clicks into Source (the prompt goes), pastes `text`, converts and copies: Source, Result and
// the clipboard must hold the text and the library's answer for it exactly.
void LookAlikeTabTest::PasteConvertAndCopy(const QString& text) {
    QVERIFY(main_->Activate());
    ui::SetClipboardText(text);
    QTest::mouseClick(Source()->viewport(), Qt::LeftButton);
    // Clicking into Source must already have removed the prompt. Without that, the paste would add
    // to the prompt text instead of replacing it.
    QCOMPARE(Source()->Text(), QString());
    QTest::keyClick(Source(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Source()->Text(), text);
    QTest::mouseClick(Button("Command1"), Qt::LeftButton);
    // The expected answer comes from a separate instance, so the window's own converter is checked
    // against the library and not against itself.
    const QString converted = Changed(text);
    QCOMPARE(Result()->Text(), converted);
    QTest::mouseClick(Button("Command2"), Qt::LeftButton);
    QCOMPARE(ui::ClipboardText(), converted);
}

void LookAlikeTabTest::init() {
    main_ = std::make_unique<test::StartedMain>();
    QVERIFY(main_->install.IsValid());
}

void LookAlikeTabTest::cleanup() {
    main_.reset();
}

void LookAlikeTabTest::opensWithThePromptAndItsControls() {
    // This length check guards the one-character-off rows in
    // focusRemovesAndRestoresThePrompt_data.
    QCOMPARE(Placeholder.size(), 27);
    QCOMPARE(LookAlikeTab::SourcePlaceholder, Placeholder);
    QCOMPARE(Source()->objectName(), QStringLiteral("Source"));
    QCOMPARE(Source()->toPlainText(), Placeholder);
    QCOMPARE(Result()->objectName(), QStringLiteral("Result"));
    QVERIFY(Result()->toPlainText().isEmpty());
    QVERIFY(!Source()->isReadOnly() && !Result()->isReadOnly());
    const std::pair<const char*, QString> buttons[] = {
        {"Command1", QStringLiteral("转换为Vexlo")}, {"Command2", QStringLiteral("复制结果")},
        {"Command3", QStringLiteral("清空内容")},    {"Command4", QStringLiteral("符号")},
        {"Command131", QStringLiteral("符号美化")},
    };
    for (const auto& [name, caption] : buttons) {
        QVERIFY2(Button(name), name);
        QCOMPARE(Button(name)->text(), caption);
        QVERIFY(Button(name)->isVisibleTo(main_->window.get()));
    }
    // One row from left to right: convert, decoration, symbols, copy, clear.
    QVERIFY(Button("Command1")->x() < Button("Command131")->x());
    QVERIFY(Button("Command131")->x() < Button("Command4")->x());
    QVERIFY(Button("Command4")->x() < Button("Command2")->x());
    QVERIFY(Button("Command2")->x() < Button("Command3")->x());
    QCOMPARE(main_->Find<QLabel>("Label16")->text(), QStringLiteral("Vexlo字庫 2.0蝂本铨媔上线!"));
    QCOMPARE(main_->Find<QGroupBox>("Frame1")->title(), QStringLiteral("输入文本"));
    QCOMPARE(main_->Find<QGroupBox>("Frame2")->title(), QStringLiteral("显示结果"));
    QCOMPARE(Source()->parentWidget()->objectName(), QStringLiteral("Frame1"));
    QCOMPARE(Result()->parentWidget()->objectName(), QStringLiteral("Frame2"));
    // Opening the window creates no converter instance; one appears only when convert is first
    // clicked.
    QVERIFY(!main_->window->LookAlike()->Converter().HasInstance());

    // The focus starts on the tab control, so the prompt stays until the user enters Source.
    QVERIFY(main_->Activate());
    // At start the focus is on the tab bar that is a direct child of Panel, not on Source, so no
    // focus-in has removed the prompt yet.
    auto* panelStrip = main_->window->Panel()->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(QApplication::focusWidget(), panelStrip);
    QCOMPARE(Source()->toPlainText(), Placeholder);
}

// Clicking convert before touching Source converts the prompt text itself. Result must differ from
// the prompt, so the click does not just copy it over.
void LookAlikeTabTest::convertsThePromptRightAway() {
    QVERIFY(RegisterData());
    QTest::mouseClick(Button("Command1"), Qt::LeftButton);
    QVERIFY(main_->seams.messages.isEmpty());
    QCOMPARE(Result()->toPlainText(), Changed(Placeholder));
    QVERIFY(Result()->toPlainText() != Placeholder);
}

// Four texts are converted in a row, including whitespace only and an empty string, and
// CreatedCount stays at 1. The first click creates the converter and later clicks reuse it.
// Result's earlier text is replaced each time.
void LookAlikeTabTest::convertsWithOneInstancePerWindow() {
    QVERIFY(RegisterData());
    const QStringList texts = {QStringLiteral("我的头发很长"), QStringLiteral("   "), QString(),
                               QStringLiteral("line one\nline two 中文")};
    Result()->setPlainText(QStringLiteral("symbols ★ typed before"));
    for (const QString& text : texts) {
        Source()->setPlainText(text);
        QTest::mouseClick(Button("Command1"), Qt::LeftButton);
        QCOMPARE(Result()->toPlainText(), Changed(text));
    }
    QCOMPARE(main_->window->LookAlike()->Converter().CreatedCount(), 1);
    QVERIFY(main_->seams.messages.isEmpty());
}

// Focus-in removes the text only when it is exactly the prompt. Focus-out puts the prompt back
// only into an empty box. Spaces or a lone "\n" count as content and stay.
void LookAlikeTabTest::focusRemovesAndRestoresThePrompt_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("afterFocusIn");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("afterFocusOut");
    QTest::newRow("prompt") << Placeholder << QString() << QString() << Placeholder;
    QTest::newRow("prompt, typed") << Placeholder << QString() << QStringLiteral("abc")
                                   << QStringLiteral("abc");
    QTest::newRow("spaces stay") << QString() << QString() << QStringLiteral("   ") << QStringLiteral("   ");
    QTest::newRow("line break stays")
        << QString() << QString() << QStringLiteral("\n") << QStringLiteral("\n");
    QTest::newRow("prompt plus one") << Placeholder + QLatin1Char('x') << Placeholder + QLatin1Char('x')
                                     << QString() << Placeholder + QLatin1Char('x');
    QTest::newRow("prompt minus one")
        << Placeholder.left(26) << Placeholder.left(26) << QString() << Placeholder.left(26);
    QTest::newRow("prompt with a space") << QLatin1Char(' ') + Placeholder << QLatin1Char(' ') + Placeholder
                                         << QString() << QLatin1Char(' ') + Placeholder;
}

void LookAlikeTabTest::focusRemovesAndRestoresThePrompt() {
    QFETCH(QString, before);
    QFETCH(QString, afterFocusIn);
    QFETCH(QString, typed);
    QFETCH(QString, afterFocusOut);
    QVERIFY(main_->Activate());
    Source()->setPlainText(before);
    Source()->setFocus(Qt::MouseFocusReason);
    QVERIFY(Source()->hasFocus());
    QCOMPARE(Source()->toPlainText(), afterFocusIn);
    // An empty "typed" column leaves Source as focus-in left it. For the "prompt" row that is
    // empty, so focus-out restores the prompt.
    if (!typed.isEmpty())
        Source()->setPlainText(typed);
    // Moving focus to Result is what sends Source its focus-out.
    Result()->setFocus(Qt::TabFocusReason);
    QVERIFY(!Source()->hasFocus());
    QCOMPARE(Source()->toPlainText(), afterFocusOut);
}

// The convert click first takes focus from the empty Source, which puts the prompt back, and only
// then converts. Result therefore equals Changed(Placeholder), not an empty string.
void LookAlikeTabTest::focusMovesBeforeTheClickActs() {
    QVERIFY(RegisterData());
    QVERIFY(main_->Activate());
    // The user clicks into Source: the prompt goes; types nothing and clicks convert.
    QTest::mouseClick(Source()->viewport(), Qt::LeftButton);
    QVERIFY(Source()->hasFocus());
    QCOMPARE(Source()->toPlainText(), QString());
    QTest::mouseClick(Button("Command1"), Qt::LeftButton);
    QCOMPARE(Source()->toPlainText(), Placeholder);
    QCOMPARE(Result()->toPlainText(), Changed(Placeholder));
}

// Clear empties both boxes without bringing back the prompt. A convert on the empty Source then
// gives an empty Result, shows no message and leaves Source empty.
void LookAlikeTabTest::clearEmptiesBothBoxesWithoutThePrompt() {
    QVERIFY(RegisterData());
    Result()->setPlainText(QStringLiteral("old result"));
    QTest::mouseClick(Button("Command3"), Qt::LeftButton);
    QCOMPARE(Result()->toPlainText(), QString());
    QCOMPARE(Source()->toPlainText(), QString());
    QTest::mouseClick(Button("Command1"), Qt::LeftButton);
    QCOMPARE(Result()->toPlainText(), QString());
    QCOMPARE(Source()->toPlainText(), QString());
    QVERIFY(main_->seams.messages.isEmpty());
}

void LookAlikeTabTest::copyPutsResultOnTheClipboardAndConfirms_data() {
    QTest::addColumn<QString>("result");
    QTest::newRow("text") << QStringLiteral("頭髮★abc");
    QTest::newRow("empty") << QString();
}

// Copy overwrites whatever the clipboard held, even with an empty Result. It shows exactly one
// information box with Ok, whose title and text are checked.
void LookAlikeTabTest::copyPutsResultOnTheClipboardAndConfirms() {
    QFETCH(QString, result);
    ui::SetClipboardText(QStringLiteral("something else"));
    Result()->setPlainText(result);
    QTest::mouseClick(Button("Command2"), Qt::LeftButton);
    QCOMPARE(ui::ClipboardText(), result);
    QCOMPARE(main_->seams.messages.size(), 1);
    const ui::MessageBoxCall& call = main_->seams.messages.first();
    QCOMPARE(call.text, QStringLiteral("已经将结果复制到剪切板了!"));
    QCOMPARE(call.icon, ui::MsgIcon::Information);
    QCOMPARE(call.buttons, ui::MsgButtons::Ok);
    QCOMPARE(call.title, QStringLiteral("提示信息"));
}

// A user pastes text with no-break spaces and a tab, converts and copies: the clipboard then holds
// exactly the converted text, every no-break space and the tab included.
void LookAlikeTabTest::pastedTextGoesThroughConvertAndCopyExactly() {
    QVERIFY(RegisterData());
    const QString pasted = QStringLiteral("我的\u00A0头发\t很长\u00A0\u00A0ok");
    PasteConvertAndCopy(pasted);
    // QVERIFY and QCOMPARE inside PasteConvertAndCopy return only from that helper. The test
    // checks currentTestFailed and stops instead of checking a state already known to be wrong.
    if (QTest::currentTestFailed())
        return;
    const QString converted = ui::ClipboardText();
    // The pasted text holds 3 no-break spaces and 1 tab, and the converted clipboard text must
    // hold the same counts.
    QCOMPARE(converted.count(QChar(0x00A0)), 3);
    QCOMPARE(converted.count(QLatin1Char('\t')), 1);
    QVERIFY(converted != pasted); // the Chinese characters did change
    // The only message box is the confirmation from Command2.
    QCOMPARE(main_->seams.messages.size(), 1);
}

// Each row is run through paste, convert and copy. Source, Result and the clipboard must each keep
// separators, CR LF, lone CR, tabs and no-break spaces exactly.
void LookAlikeTabTest::convertAndCopyKeepEveryCharacter_data() {
    QTest::addColumn<QString>("source");
    QTest::newRow("line separator") << QStringLiteral("头\u2028发");
    QTest::newRow("paragraph separator") << QStringLiteral("头\u2029发");
    QTest::newRow("CR LF") << QStringLiteral("头\r\n发\r\n");
    QTest::newRow("lone CR") << QStringLiteral("头\r发");
    QTest::newRow("tabs and no-break spaces") << QStringLiteral("\t头\u00A0发\t");
    QTest::newRow("all of them") << QStringLiteral("我\u00A0的\t头\u2028发\u2029很\r\n长\n");
}

void LookAlikeTabTest::convertAndCopyKeepEveryCharacter() {
    QFETCH(QString, source);
    QVERIFY(RegisterData());
    PasteConvertAndCopy(source);
}

// Characters beyond Latin-1 are sent as key events with Key_unknown and their text. U+00A0 goes
// through keyClicks, and Return inserts the "\n" that Text reports, while U+2028 stays U+2028.
void LookAlikeTabTest::typedTextIsConvertedExactly() {
    QVERIFY(RegisterData());
    QVERIFY(main_->Activate());
    QTest::mouseClick(Source()->viewport(), Qt::LeftButton);
    // Characters beyond Latin-1 arrive as the text of a key event, as from an input method.
    const auto type = [this](const QString& text) {
        for (const QChar character : text)
            QTest::sendKeyEvent(QTest::Click, Source(), Qt::Key_unknown, QString(character), Qt::NoModifier);
    };
    type(QStringLiteral("头"));
    QTest::keyClicks(Source(), QStringLiteral("\u00A0"));
    type(QStringLiteral("发\u2028"));
    QTest::keyClick(Source(), Qt::Key_Return);
    type(QStringLiteral("长"));
    const QString typed = QStringLiteral("头\u00A0发\u2028\n长");
    QCOMPARE(Source()->Text(), typed);
    QTest::mouseClick(Button("Command1"), Qt::LeftButton);
    QCOMPARE(Result()->Text(), Changed(typed));
}

// Without RegisterData the first click shows one error box naming Data.dll and the code. Result
// keeps "kept" and no instance is stored.
void LookAlikeTabTest::missingLibraryIsReportedAndTheNextClickRetries() {
    Source()->setPlainText(QStringLiteral("头发"));
    Result()->setPlainText(QStringLiteral("kept"));
    QTest::mouseClick(Button("Command1"), Qt::LeftButton);
    QCOMPARE(main_->seams.messages.size(), 1);
    const ui::MessageBoxCall& call = main_->seams.messages.first();
    QCOMPARE(call.title, QStringLiteral("出现错误"));
    QCOMPARE(call.icon, ui::MsgIcon::Exclamation);
    QVERIFY2(call.text.contains(QStringLiteral("Data.dll")), qPrintable(call.text));
    QVERIFY2(call.text.contains(QStringLiteral("0x80040154")), qPrintable(call.text));
    QCOMPARE(Result()->toPlainText(), QStringLiteral("kept"));
    QVERIFY(!main_->window->LookAlike()->Converter().HasInstance());

    // After registering, the next click retries: no second message appears, and CreatedCount is 1,
    // so the failed attempt created nothing that was counted.
    QVERIFY(RegisterData());
    QTest::mouseClick(Button("Command1"), Qt::LeftButton);
    QCOMPARE(main_->seams.messages.size(), 1);
    QCOMPARE(Result()->toPlainText(), Changed(QStringLiteral("头发")));
    QCOMPARE(main_->window->LookAlike()->Converter().CreatedCount(), 1);
}

// Closing the window releases the converter instance made by the first click, and the seams record
// exactly one end.
void LookAlikeTabTest::closingTheWindowReleasesTheInstance() {
    QVERIFY(RegisterData());
    QTest::mouseClick(Button("Command1"), Qt::LeftButton);
    QVERIFY(main_->window->LookAlike()->Converter().HasInstance());
    QVERIFY(main_->window->close());
    QVERIFY(!main_->window->LookAlike()->Converter().HasInstance());
    QCOMPARE(main_->seams.endCount, 1);
}

QTEST_MAIN(LookAlikeTabTest)
#include "LookAlikeTabTest.moc"
