// Each kind of text box that the programs use, met by a paste, a middle-click paste or a drop whose data
// holds no text: nothing in the box changes, and the box goes on working. Under the offscreen platform
// the clipboard has no selection to paste from with the middle button; the same test runs again on an
// X server of its own, where it has, and where a clipboard without an owner is the one a user meets.
#include "platform/ui/GuardedTextBoxes.h"
#include "platform/ui/PlainTextBox.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>
#include <QtTest>
#include <memory>

using namespace kvo;

namespace {

enum class BoxKind {
    Exact,      // PlainTextBox: Source, Result and the decoration tab's boxes
    MultiLine,  // GuardedPlainTextEdit: the reader's text
    SingleLine, // GuardedLineEdit: the script tabs' boxes and the skin package path
};

// What the pasted or dropped data is.
enum class Data {
    NoFormats,
    Picture,
    EmptyText,
    NoOwner, // the clipboard cleared: on X11 no program owns it any more
};

enum class Way { CtrlV, ShiftInsert, Menu, MiddleClick, Drop };

// One box of any kind, driven through the same steps.
class Driven {
public:
    virtual ~Driven() = default;
    virtual QWidget* Widget() = 0;
    // The widget that receives mouse and drag events.
    virtual QWidget* Surface() = 0;
    virtual void Start(const QString& text) = 0; // without undo history, the caret at the end
    virtual QString Text() = 0;
    virtual void Select(int anchor, int position) = 0;
    virtual QPair<int, int> Selection() = 0;  // anchor, position
    virtual QPoint PointAt(int position) = 0; // in Surface()
    virtual QMenu* NewContextMenu() = 0;
    virtual QAction* PasteAction(QMenu* menu) = 0;
};

template <class Box> class DrivenMultiLine : public Driven {
public:
    QWidget* Widget() override { return &box_; }
    QWidget* Surface() override { return box_.viewport(); }
    void Start(const QString& text) override {
        if constexpr (std::is_same_v<Box, ui::PlainTextBox>)
            box_.SetText(text);
        else
            box_.setPlainText(text);
        box_.moveCursor(QTextCursor::End);
    }
    QString Text() override {
        if constexpr (std::is_same_v<Box, ui::PlainTextBox>)
            return box_.Text();
        else
            return box_.toPlainText();
    }
    void Select(int anchor, int position) override {
        QTextCursor cursor = box_.textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        box_.setTextCursor(cursor);
    }
    QPair<int, int> Selection() override {
        return {box_.textCursor().anchor(), box_.textCursor().position()};
    }
    QPoint PointAt(int position) override {
        QTextCursor cursor(box_.document());
        cursor.setPosition(position);
        return box_.cursorRect(cursor).center();
    }
    QMenu* NewContextMenu() override { return box_.createStandardContextMenu(); }
    QAction* PasteAction(QMenu* menu) override {
        return menu->findChild<QAction*>(QStringLiteral("edit-paste"));
    }

private:
    Box box_;
};

class DrivenSingleLine : public Driven {
public:
    QWidget* Widget() override { return &box_; }
    QWidget* Surface() override { return &box_; }
    void Start(const QString& text) override {
        box_.setText(text);
        box_.end(false);
    }
    QString Text() override { return box_.text(); }
    void Select(int anchor, int position) override { box_.setSelection(anchor, position - anchor); }
    QPair<int, int> Selection() override {
        const int position = box_.cursorPosition();
        if (!box_.hasSelectedText())
            return {position, position};
        const int start = box_.selectionStart();
        return {start == position ? box_.selectionEnd() : start, position};
    }
    QPoint PointAt(int position) override {
        const QPair<int, int> kept = Selection();
        box_.setCursorPosition(position);
        const QPoint point = box_.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        Select(kept.first, kept.second);
        return point;
    }
    QMenu* NewContextMenu() override { return box_.createStandardContextMenu(); }
    QAction* PasteAction(QMenu* menu) override {
        // QLineEdit names its actions only by their texts.
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QLatin1String("&Paste")))
                return action;
        return nullptr;
    }

private:
    ui::GuardedLineEdit box_;
};

std::unique_ptr<Driven> NewBox(BoxKind kind) {
    switch (kind) {
    case BoxKind::Exact:
        return std::make_unique<DrivenMultiLine<ui::PlainTextBox>>();
    case BoxKind::MultiLine:
        return std::make_unique<DrivenMultiLine<ui::GuardedPlainTextEdit>>();
    case BoxKind::SingleLine:
        break;
    }
    return std::make_unique<DrivenSingleLine>();
}

// The data, or null for a clipboard without an owner.
QMimeData* NewData(Data data) {
    auto* made = new QMimeData;
    switch (data) {
    case Data::NoFormats:
        break;
    case Data::Picture: {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        made->setImageData(picture);
        break;
    }
    case Data::EmptyText:
        made->setText(QString());
        break;
    case Data::NoOwner:
        delete made;
        return nullptr;
    }
    return made;
}

// A drag that reaches the box's surface and is dropped there; whether the box took it.
bool Dropped(QWidget* surface, QPoint point, const QMimeData* data) {
    QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    QDropEvent drop(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &drop);
    return enter.isAccepted() || move.isAccepted() || drop.isAccepted();
}

} // namespace

Q_DECLARE_METATYPE(BoxKind)
Q_DECLARE_METATYPE(Data)
Q_DECLARE_METATYPE(Way)

class TextBoxPasteTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        QApplication::clipboard()->clear(QClipboard::Clipboard);
        if (QApplication::clipboard()->supportsSelection())
            QApplication::clipboard()->clear(QClipboard::Selection);
    }

    void aPasteWithoutTextChangesNothing_data();
    void aPasteWithoutTextChangesNothing();
};

void TextBoxPasteTest::aPasteWithoutTextChangesNothing_data() {
    QTest::addColumn<BoxKind>("kind");
    QTest::addColumn<Data>("data");
    QTest::addColumn<Way>("way");
    const std::pair<BoxKind, const char*> kinds[] = {
        {BoxKind::Exact, "exact box"},
        {BoxKind::MultiLine, "multi-line box"},
        {BoxKind::SingleLine, "single-line box"},
    };
    const std::pair<Data, const char*> datas[] = {
        {Data::NoFormats, "no formats"},
        {Data::Picture, "only a picture"},
        {Data::EmptyText, "empty text"},
        {Data::NoOwner, "no owner"},
    };
    const std::pair<Way, const char*> ways[] = {
        {Way::CtrlV, "Ctrl+V"}, {Way::ShiftInsert, "Shift+Insert"},
        {Way::Menu, "menu"},    {Way::MiddleClick, "middle-click"},
        {Way::Drop, "drop"},
    };
    for (const auto& [kind, kindName] : kinds)
        for (const auto& [data, dataName] : datas)
            for (const auto& [way, wayName] : ways)
                if (!(way == Way::Drop && data == Data::NoOwner)) // a drop always brings data
                    QTest::addRow("%s, %s, %s", kindName, dataName, wayName) << kind << data << way;
}

void TextBoxPasteTest::aPasteWithoutTextChangesNothing() {
    QFETCH(BoxKind, kind);
    QFETCH(Data, data);
    QFETCH(Way, way);
    QClipboard* clipboard = QApplication::clipboard();
    if (way == Way::MiddleClick && !clipboard->supportsSelection())
        QSKIP("this platform has no selection to paste with the middle button");

    const std::unique_ptr<Driven> box = NewBox(kind);
    QWidget* widget = box->Widget();
    widget->resize(300, 120);
    widget->show();
    widget->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(widget));
    widget->setFocus();

    // A text with one undo step, the typed run, and a selection in it; a middle click pastes at the
    // place clicked, so there the caret stands where the click goes.
    box->Start(QStringLiteral("甲乙"));
    QTest::keyClicks(widget, QStringLiteral("xyz"));
    const QString typed = QStringLiteral("甲乙xyz");
    QCOMPARE(box->Text(), typed);
    const QPair<int, int> selection = way == Way::MiddleClick ? qMakePair(3, 3) : qMakePair(1, 4);
    box->Select(selection.first, selection.second);

    const QClipboard::Mode mode = way == Way::MiddleClick ? QClipboard::Selection : QClipboard::Clipboard;
    std::unique_ptr<QMimeData> dropped;
    if (way == Way::Drop)
        dropped.reset(NewData(data));
    else if (QMimeData* made = NewData(data))
        clipboard->setMimeData(made, mode);
    else
        clipboard->clear(mode);

    switch (way) {
    case Way::CtrlV:
        QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::ShiftInsert:
        QTest::keyClick(widget, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Way::Menu: {
        const std::unique_ptr<QMenu> menu(box->NewContextMenu());
        QAction* paste = box->PasteAction(menu.get());
        QVERIFY(paste);
        QVERIFY(!paste->isEnabled());
        paste->trigger();
        break;
    }
    case Way::MiddleClick:
        QTest::mouseClick(box->Surface(), Qt::MiddleButton, {}, box->PointAt(selection.second));
        break;
    case Way::Drop:
        QVERIFY(!Dropped(box->Surface(), box->PointAt(2), dropped.get()));
        break;
    }
    QCOMPARE(box->Text(), typed);
    QCOMPARE(box->Selection(), selection);

    // The box goes on working: a paste of text replaces the selection, and undo then takes back that
    // paste and the typed run, one step each, so the paste without text left no step behind.
    clipboard->setText(QStringLiteral("文"));
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box->Text(), way == Way::MiddleClick ? QStringLiteral("甲乙x文yz") : QStringLiteral("甲文z"));
    QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->Text(), typed);
    QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->Text(), QStringLiteral("甲乙"));
}

QTEST_MAIN(TextBoxPasteTest)
#include "TextBoxPasteTest.moc"
