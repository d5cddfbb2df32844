/*
 * Tests the three secondary windows that the main window's menu opens: the about box, the author
 * box with its sliding contact labels, and the reader with its built-in text. Each window is
 * reached through ShowWindow and Instance, and the tests check that each class keeps a single
 * instance and starts afresh after closing. cleanup closes every top-level window and delivers
 * pending deferred deletions, so windows deleted after closing are gone before the next test. The
 * author box's timers are advanced by calling their slot methods directly, which makes the counted
 * moves exact and independent of real time. The reader test compares the built-in resource byte by
 * byte with what its text box decodes from code page 936.
 */
#include "main/frmAboutMe.h"
#include "main/frmAboutThis.h"
#include "main/frmMain.h"
#include "main/frmReader.h"
#include "main/modADisplay.h"
#include "platform/codepage/AnsiCodePage.h"
#include "platform/ui/Twips.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>
#include <array>

using kvo::frmAboutMe;
using kvo::frmAboutThis;
using kvo::frmReader;

namespace {

// Delivers pending deferred deletions, so a window that closed itself and is deleted later is
// destroyed before the next check, which tests see as a QPointer turning null.
void DeleteClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QLabel* Label(QWidget* window, const char* name) {
    return window->findChild<QLabel*>(QString::fromLatin1(name));
}

QTimer* Timer(QWidget* window, const char* name) {
    return window->findChild<QTimer*>(QString::fromLatin1(name));
}

// The author box's contact labels with the timers that move them, as designed.
struct SlideCase {
    const char* label;
    const char* timer;
    int interval;
    int designTop;
    // The top, in twips, at which the timer stops itself.
    int finalTop;
    // The number of ticks that changed the label's top before its timer stopped.
    int moves;
};
// The rows give the step sizes: (6520 - 2880) / 182 = 20 twips a move for Label4, matching the
// 2880 + 10 * 20 checked later. On average, Label3 moves 50 (3650 / 73), Label2 moves 50 (3600 /
// 72) and Label1 moves 30 (3570 / 119).
constexpr std::array<SlideCase, 4> Slides{{
    {"Label4", "Timer1", 1, 2880, 6520, 182},
    {"Label3", "Timer2", 4, 2400, 6050, 73},
    {"Label2", "Timer3", 5, 1920, 5520, 72},
    {"Label1", "Timer4", 10, 1440, 5010, 119},
}};

// Calls the slot of the timer at this index of Slides directly, so a test advances a slide without
// waiting for intervals; index 3 and any higher index go to Timer4.
void Tick(frmAboutMe* box, int index) {
    switch (index) {
    case 0:
        box->Timer1_Timer();
        break;
    case 1:
        box->Timer2_Timer();
        break;
    case 2:
        box->Timer3_Timer();
        break;
    default:
        box->Timer4_Timer();
        break;
    }
}

// The state a fresh author box must be in: every contact at its design top, every timer stopped
// with its designed interval, and the thank-you label hidden.
void VerifyDesignState(frmAboutMe* box) {
    for (const SlideCase& slide : Slides) {
        QCOMPARE(box->TopTwips(Label(box, slide.label)), slide.designTop);
        QVERIFY(!Timer(box, slide.timer)->isActive());
        QCOMPARE(Timer(box, slide.timer)->interval(), slide.interval);
    }
    QVERIFY(!Label(box, "Label6")->isVisible());
}

} // namespace

class AboutBoxesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test, so no window or single instance carries over to the next one.
    void cleanup() {
        for (QWidget* window : QApplication::topLevelWidgets())
            window->close();
        DeleteClosedWindows();
    }

    // Checks the about box's fixed texts and that the user can neither resize it (equal minimum
    // and maximum sizes) nor minimise or maximise it, and that it has no buttons.
    void aboutThisShowsItsTexts() {
        frmAboutThis* about = frmAboutThis::ShowWindow();
        QCOMPARE(about->windowTitle(), u"关于 This"_qs);
        QCOMPARE(Label(about, "Label1")->text(), u"Kvo - Character Transformer"_qs);
        QCOMPARE(
            Label(about, "Label3")->text(),
            u"Vexlo文字转换工具是一款受众多网友喜爱的好用软件,它能将普通的文字转换成富有个性的Vexlo文字.内置海量文字数据库,功能强大,使用简便."_qs);
        QCOMPARE(Label(about, "Label5")->text(), u"版本:1.5 Beta,文字数据库版本:2.0(#0002)"_qs);
        QCOMPARE(Label(about, "Label6")->text(), u"最后更新时间:14th,Oct,2007"_qs);
        QVERIFY(Label(about, "Label7")->text().startsWith(u"广告业务请联系"_qs));
        QVERIFY(Label(about, "Label7")->text().endsWith(u"@example.org"_qs));
        QVERIFY(!Label(about, "Label2")->text().isEmpty());
        QVERIFY(about->findChildren<QPushButton*>().isEmpty());
        QCOMPARE(about->minimumSize(), about->maximumSize());
        QVERIFY(!(about->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));
    }

    // Records every label's text and geometry before the click. Deferred deletions are flushed
    // after it, so a close or delete caused by the click would show as a null or hidden window.
    void clickOnTheDateLineDoesNothing() {
        QPointer<frmAboutThis> about = frmAboutThis::ShowWindow();
        QList<QPair<QString, QRect>> before;
        for (QLabel* label : about->findChildren<QLabel*>())
            before.append({label->text(), label->geometry()});
        QTest::mouseClick(Label(about, "Label6"), Qt::LeftButton);
        DeleteClosedWindows();
        QVERIFY(!about.isNull());
        QVERIFY(about->isVisible());
        QList<QPair<QString, QRect>> after;
        for (QLabel* label : about->findChildren<QLabel*>())
            after.append({label->text(), label->geometry()});
        QCOMPARE(after, before);
    }

    // A second ShowWindow returns the same object for each of the three classes. Closing the about
    // box clears Instance at once, before the window is deleted, and the next ShowWindow builds a
    // new, visible window.
    void eachWindowHasOneInstanceAndStartsAfreshAfterClosing() {
        frmAboutThis* about = frmAboutThis::ShowWindow();
        QCOMPARE(frmAboutThis::ShowWindow(), about);
        frmAboutMe* author = frmAboutMe::ShowWindow();
        QCOMPARE(frmAboutMe::ShowWindow(), author);
        frmReader* reader = frmReader::ShowWindow();
        QCOMPARE(frmReader::ShowWindow(), reader);

        // Kept to see that the old window is really destroyed once the deferred deletions run.
        QPointer<frmAboutThis> closed = about;
        about->close();
        QVERIFY(frmAboutThis::Instance() == nullptr);
        DeleteClosedWindows();
        QVERIFY(closed.isNull());
        QVERIFY(frmAboutThis::ShowWindow() != nullptr);
        QVERIFY(frmAboutThis::Instance()->isVisible());
    }

    // The author box is frameless on a white background. Its Label5 is empty text, the area whose
    // click starts the slide, and Image2 carries a 402 by 69 pixel picture.
    void authorBoxDesignState() {
        frmAboutMe* author = frmAboutMe::ShowWindow();
        QVERIFY(author->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(author->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(Label(author, "Label6")->text(), u"Thanks For Your Using!"_qs);
        QCOMPARE(Label(author, "Label7")->text(), u"关闭"_qs);
        QVERIFY(Label(author, "Label5")->text().isEmpty());
        QCOMPARE(Label(author, "Image2")->pixmap().size(), QSize(402, 69));
        QVERIFY(!Label(author, "Image1")->pixmap().isNull());
        for (const char* contact : {"Label1", "Label2", "Label3", "Label4"})
            QVERIFY2(!Label(author, contact)->text().isEmpty(), contact);
        VerifyDesignState(author);
    }

    // One click on the empty Label5 starts all four timers. Each timer is then ticked alone until
    // it stops, counting only the ticks that moved its label.
    void hiddenAreaSlidesTheContactsDown() {
        frmAboutMe* author = frmAboutMe::ShowWindow();
        const QList<QLabel*> contacts{Label(author, "Label4"), Label(author, "Label3"),
                                      Label(author, "Label2"), Label(author, "Label1")};
        // Each label's left must survive the slide, because only its top changes.
        const QList<int> lefts{contacts[0]->x(), contacts[1]->x(), contacts[2]->x(), contacts[3]->x()};
        QTest::mouseClick(Label(author, "Label5"), Qt::LeftButton);
        for (const SlideCase& slide : Slides)
            QVERIFY2(Timer(author, slide.timer)->isActive(), slide.timer);

        // Drive each timer tick by tick until it has stopped itself.
        QLabel* thanks = Label(author, "Label6");
        for (int index = 0; index < 4; ++index) {
            const SlideCase& slide = Slides[index];
            QTimer* timer = Timer(author, slide.timer);
            int moves = 0;
            // The 1000-tick cap ends the loop even if a timer never stops; the activity check
            // after the loop then fails.
            for (int ticks = 0; timer->isActive() && ticks < 1000; ++ticks) {
                const int before = author->TopTwips(contacts[index]);
                Tick(author, index);
                if (author->TopTwips(contacts[index]) != before)
                    ++moves;
                // Label4 moves 20 twips a tick from 2880, so its 181st move reaches 2880 + 181 *
                // 20 = 6500 and its 182nd ends at 6520.
                if (index == 0) // the thank-you text shows exactly from the move that reaches 6500
                    QCOMPARE(thanks->isVisible(), author->TopTwips(contacts[0]) >= 6500);
            }
            QVERIFY2(!timer->isActive(), slide.timer);
            QCOMPARE(moves, slide.moves);
            QCOMPARE(author->TopTwips(contacts[index]), slide.finalTop);
            QCOMPARE(contacts[index]->x(), lefts[index]);
            // The widget's pixel top is the twip top rounded by Px: 6520 twips gives (6520 + 7) /
            // 15 = 435 pixels.
            QCOMPARE(contacts[index]->y(), kvo::ui::Px(slide.finalTop));
        }
        QVERIFY(thanks->isVisible());

        // A second click after the end: each timer starts, stops at its next tick, and nothing moves.
        QTest::mouseClick(Label(author, "Label5"), Qt::LeftButton);
        // Each label already stands at its final top, so its tick only stops the timer and leaves
        // the position unchanged.
        for (int index = 0; index < 4; ++index) {
            QVERIFY(Timer(author, Slides[index].timer)->isActive());
            Tick(author, index);
            QVERIFY(!Timer(author, Slides[index].timer)->isActive());
            QCOMPARE(author->TopTwips(contacts[index]), Slides[index].finalTop);
        }
        QVERIFY(thanks->isVisible());
    }

    // Ten rounds of ticks move Label4 ten steps of 20 twips. Clicking Label7, the close caption,
    // clears the instance at once and deletes the window later. The next box must then show the
    // design state again, with every timer stopped.
    void closingMidAnimationStartsAgainFromTheDesign() {
        QPointer<frmAboutMe> author = frmAboutMe::ShowWindow();
        QTest::mouseClick(Label(author, "Label5"), Qt::LeftButton);
        for (int i = 0; i < 10; ++i) {
            for (int index = 0; index < 4; ++index)
                Tick(author, index);
        }
        QCOMPARE(author->TopTwips(Label(author, "Label4")), 2880 + 10 * 20);
        QTest::mouseClick(Label(author, "Label7"), Qt::LeftButton);
        QVERIFY(frmAboutMe::Instance() == nullptr);
        DeleteClosedWindows();
        QVERIFY(author.isNull());

        frmAboutMe* again = frmAboutMe::ShowWindow();
        QVERIFY(again->isVisible());
        VerifyDesignState(again);
    }

    // The reader opens with BuiltInText and accepts typing. A fresh window shows BuiltInText
    // again, whether the old one was closed by Command1 or by close().
    void readerShowsItsCollectionAndForgetsTypedText() {
        frmReader* reader = frmReader::ShowWindow();
        QCOMPARE(reader->windowTitle(), u"Vexlo阅读器 1.0"_qs);
        QCOMPARE(reader->findChild<QPushButton*>(QStringLiteral("Command1"))->text(), u"确定"_qs);
        QCOMPARE(Label(reader, "Label1")->text(), u"Quorlen Kvo-Reader 1.0"_qs);
        auto* text1 = reader->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        QVERIFY(!text1->isReadOnly());
        QCOMPARE(text1->toPlainText(), frmReader::BuiltInText());

        // Selecting everything first makes the typed keys replace the whole text.
        text1->selectAll();
        QTest::keyClicks(text1, QStringLiteral("typed by the user"));
        QCOMPARE(text1->toPlainText(), QStringLiteral("typed by the user"));
        QTest::mouseClick(reader->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        QVERIFY(frmReader::Instance() == nullptr);
        DeleteClosedWindows();

        reader = frmReader::ShowWindow();
        text1 = reader->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        QCOMPARE(text1->toPlainText(), frmReader::BuiltInText());

        // The close box forgets as well.
        QTest::keyClicks(text1, QStringLiteral("more"));
        // close() returns true only when the window accepted its close event.
        QVERIFY(reader->close());
        DeleteClosedWindows();
        QCOMPARE(frmReader::ShowWindow()->findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->toPlainText(),
                 frmReader::BuiltInText());
    }

    // The main window's menu items open the three windows, one instance each.
    void menuItemsOpenTheWindows() {
        kvo::test::TempInstall install;
        kvo::test::SeamRecorder seams;
        // The ad draw is fixed at 0.5 only while frmMain::Start runs; passing an empty function
        // afterwards resets it.
        kvo::SetAdDrawForTesting([] { return 0.5f; });
        std::unique_ptr<kvo::frmMain> window(kvo::frmMain::Start());
        kvo::SetAdDrawForTesting({});
        QVERIFY(frmAboutThis::Instance() == nullptr && frmAboutMe::Instance() == nullptr &&
                frmReader::Instance() == nullptr);

        window->m4()->trigger();
        QVERIFY(frmAboutThis::Instance() && frmAboutThis::Instance()->isVisible());
        window->m5()->trigger();
        QVERIFY(frmAboutMe::Instance() && frmAboutMe::Instance()->isVisible());
        window->mQQ()->trigger();
        QVERIFY(frmReader::Instance() && frmReader::Instance()->isVisible());

        QWidget* about = frmAboutThis::Instance();
        QWidget* author = frmAboutMe::Instance();
        QWidget* reader = frmReader::Instance();
        // A second trigger of each menu action must keep the same three instances and leave the
        // main window visible.
        window->m4()->trigger();
        window->m5()->trigger();
        window->mQQ()->trigger();
        QCOMPARE(frmAboutThis::Instance(), about);
        QCOMPARE(frmAboutMe::Instance(), author);
        QCOMPARE(frmReader::Instance(), reader);
        QVERIFY(window->isVisible());
    }

    // The built-in collection as designed: 7650 bytes of code page 936 in 385 lines, samples of one to
    // eight lines between empty lines or lines holding the single control character 0x01, a few other
    // control characters, byte pairs that are no GBK characters, and one line advertising a web site.
    void readerCollectionKeepsItsDesignedForm() {
        // The resource's raw bytes, which are compared below with what the reader's text box shows
        // after decoding.
        QFile resource(QStringLiteral(":/reader/signatures.txt"));
        QVERIFY(resource.open(QIODevice::ReadOnly));
        const QByteArray bytes = resource.readAll();
        QCOMPARE(bytes.size(), 7650);

        // What the reader shows: its text box holds 385 lines.
        frmReader* reader = frmReader::ShowWindow();
        auto* text1 = reader->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        QCOMPARE(text1->document()->blockCount(), 385);
        const QString text = text1->toPlainText();
        const QStringList lines = text.split(u'\n');
        QCOMPARE(lines.size(), 385);

        // A line is a separator when it is empty or is exactly the 0x01 character, and each
        // separator opens a new sample. There are therefore separators + 1 samples, and two
        // separators in a row make an empty sample that fails the size check.
        const QString controlLine(QChar(0x01));
        QList<QStringList> samples{{}};
        int emptySeparators = 0;
        int controlSeparators = 0;
        for (const QString& line : lines) {
            if (line.isEmpty() || line == controlLine) {
                ++(line.isEmpty() ? emptySeparators : controlSeparators);
                samples.append(QStringList());
            } else {
                samples.last().append(line);
            }
        }
        QVERIFY(emptySeparators > 0 && controlSeparators > 0);
        QVERIFY2(samples.size() > 100, qPrintable(QString::number(samples.size())));
        for (const QStringList& sample : samples)
            QVERIFY2(sample.size() >= 1 && sample.size() <= 8, qPrintable(sample.join(u'|')));

        // Other control characters stay in the text as the box holds them.
        int otherControls = 0;
        // Counts characters below 0x20 other than the line break and the 0x01 separator.
        for (const QChar c : text)
            otherControls += (c.unicode() < 0x20 && c != u'\n' && c != QChar(0x01)) ? 1 : 0;
        QVERIFY2(otherControls >= 2 && otherControls <= 10, qPrintable(QString::number(otherControls)));

        // A lead byte without a valid second byte is no GBK character: code page 936 reads it as "?",
        // and the byte after it as a character of its own. Nothing else of the file reads as "?".
        int invalidPairs = 0;
        // Rebuilds the bytes the text must encode back to. A byte below 0x81, or 0xFF, passes
        // alone, and a lead byte followed by 0x40-0x7E or 0x80-0xFE keeps the pair. Any other lead
        // becomes one '?', and its next byte is read again on its own: 0x81 0x20 gives "?" and
        // then 0x20.
        QByteArray expected;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto lead = static_cast<unsigned char>(bytes[i]);
            if (lead < 0x81 || lead == 0xFF) {
                expected.append(bytes[i]);
                continue;
            }
            const auto trail = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
            if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE)) {
                expected.append(bytes.mid(i, 2));
                ++i;
            } else {
                ++invalidPairs;
                expected.append('?');
            }
        }
        QVERIFY(invalidPairs >= 2);
        QCOMPARE(text.count(u'?'), invalidPairs);
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        // Every other character is the file's own: the text goes back to the same bytes.
        QCOMPARE(kvo::codepage::ToAnsi(QString(text).replace(u'\n', u"\r\n"_qs)), expected);

        // Exactly one line advertises a web site, within a sample.
        const QRegularExpression address(QStringLiteral("(https?://|www\\.)[A-Za-z0-9.-]+\\.[a-z]+"));
        QStringList advertising;
        for (const QString& line : lines) {
            if (line.contains(address))
                advertising << line;
        }
        QCOMPARE(advertising.size(), 1);
        QVERIFY(advertising[0].contains(QStringLiteral("example.org")));
        // Deleted directly rather than closed, so the window is gone at once.
        delete reader;
    }
};

// QTEST_MAIN creates the application that the widgets need and runs each private slot as a test,
// calling cleanup after each one.
QTEST_MAIN(AboutBoxesTest)
#include "AboutBoxesTest.moc"
