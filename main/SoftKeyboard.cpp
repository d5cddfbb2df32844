#include "main/SoftKeyboard.h"

#include "main/PanelLayout.h"
#include "main/SSTab.h"
#include "main/SymbolKeys.h"
#include "platform/ui/PlainTextBox.h"
#include "platform/ui/Twips.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabBar>
#include <QTextCursor>
#include <algorithm>

namespace kvo {
namespace {

// Design geometry, in twips.
constexpr int KeyboardLeft = 1440;
constexpr int KeyboardTop = 3000;
constexpr int KeyboardWidth = 3615;
constexpr int KeyboardHeight = 3015;
constexpr int KeyFirstLeft = 120;
constexpr int KeyFirstTop = 120;
constexpr int KeyPitch = 480;
constexpr int KeySize = 375;
constexpr int WideKeyWidth = 855;

const QString PinnedCaption = QStringLiteral("x");
const QString UnpinnedCaption = QStringLiteral("y");

// The pin's caption letters were designed for a symbol font that draws "y" and "x" as these two
// signs; the button draws the signs from ordinary fonts, while its caption stays the letter.
QString PinFace(const QString& caption) {
    if (caption == UnpinnedCaption)
        return QStringLiteral("\u2353"); // ⍓
    if (caption == PinnedCaption)
        return QStringLiteral("\u2327"); // ⌧
    return caption;
}

// The two private-use keys show the characters that GB 18030 later gave these codes (A994, FE5E),
// since common fonts have no glyph at the private-use code points; they still type their own.
QString KeyFace(const QString& caption) {
    if (caption == QStringLiteral("\uE7F2"))
        return QStringLiteral("\u2FFA"); // ⿺
    if (caption == QStringLiteral("\uE823"))
        return QStringLiteral("\u2E97"); // ⺗
    return caption;
}

// A button that draws another face for its caption.
class FaceButton : public QPushButton {
public:
    FaceButton(const QString& caption, QString (*face)(const QString&), QWidget* parent)
        : QPushButton(caption, parent), face_(face) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        painter.drawText(rect(), Qt::AlignCenter, face_(text()));
    }

private:
    QString (*face_)(const QString&);
};

// A label one character wide: its caption runs top to bottom, one character a line, squeezed to fit.
class VerticalLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QString caption = text();
        if (caption.isEmpty())
            return;
        const int pitch = std::min(fontMetrics().height(), height() / static_cast<int>(caption.size()));
        for (int index = 0; index < caption.size(); ++index)
            painter.drawText(QRect(0, index * pitch, width(), pitch), Qt::AlignCenter, caption.mid(index, 1));
    }
};

// Tabs with less space beside their captions, so that five fit in one row of the keyboard.
class NarrowTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace)
            return 8;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

int VbButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return vbLeftButton;
    case Qt::RightButton:
        return vbRightButton;
    case Qt::MiddleButton:
        return vbMiddleButton;
    default:
        return 0;
    }
}

int VbShift(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

} // namespace

SoftKeyboard::SoftKeyboard(QWidget* tabPage, QPlainTextEdit* result, QObject* parent)
    : QObject(parent), result_(result) {
    command4_ = new QPushButton(QStringLiteral("符号"), tabPage);
    command4_->setObjectName(QStringLiteral("Command4"));
    command4_->setGeometry(PanelRect(3120, 5760, 495, 375));

    keyboard_ = new QGroupBox(QStringLiteral("个性符号键盘"), tabPage);
    keyboard_->setObjectName(QStringLiteral("Keyboard"));
    left_ = KeyboardLeft;
    top_ = KeyboardTop;
    PlaceKeyboard();
    keyboard_->setAutoFillBackground(true); // it covers the controls behind it
    keyboard_->hide();

    sstab2_ = new SSTab(keyboard_);
    sstab2_->setObjectName(QStringLiteral("SSTab2"));
    sstab2_->setGeometry(ui::TwipsRect(120, 240, 3075, 2655));
    // Five tabs in one row within the keyboard's narrow width.
    sstab2_->setUsesScrollButtons(false);
    auto* stripStyle = new NarrowTabStyle;
    stripStyle->setParent(sstab2_);
    sstab2_->tabBar()->setStyle(stripStyle);
    CreateKeys();

    command5_ = new QPushButton(QStringLiteral("×"), keyboard_);
    command5_->setObjectName(QStringLiteral("Command5"));
    command5_->setToolTip(QStringLiteral("关闭软键盘"));
    command5_->setGeometry(ui::TwipsRect(3240, 240, 255, 255));

    command130_ = new FaceButton(UnpinnedCaption, PinFace, keyboard_);
    command130_->setObjectName(QStringLiteral("Command130"));
    command130_->setToolTip(QStringLiteral("固定"));
    command130_->setGeometry(ui::TwipsRect(3240, 600, 255, 255));

    label15_ = new VerticalLabel(QStringLiteral("可拖动此软键盘"), keyboard_);
    label15_->setObjectName(QStringLiteral("Label15"));
    label15_->setGeometry(ui::TwipsRect(3280, 960, 255, 1575));

    connect(command4_, &QPushButton::clicked, this, &SoftKeyboard::Command4_Click);
    connect(command5_, &QPushButton::clicked, this, &SoftKeyboard::Command5_Click);
    connect(command130_, &QPushButton::clicked, this, &SoftKeyboard::Command130_Click);
    keyboard_->installEventFilter(this);
    resultViewport_ = result_->viewport();
    resultViewport_->installEventFilter(this);
}

void SoftKeyboard::CreateKeys() {
    QList<QWidget*> pages;
    for (const char16_t* caption : SymbolKeyTabs())
        pages.append(sstab2_->AddPage(QString::fromUtf16(caption)));
    for (const SymbolKey& key : SymbolKeys()) {
        QPushButton* button = KeyFace(key.Caption()) == key.Caption()
                                  ? new QPushButton(key.Caption(), pages[key.tab])
                                  : new FaceButton(key.Caption(), KeyFace, pages[key.tab]);
        button->setObjectName(key.Name());
        button->setGeometry(ui::TwipsRect(KeyFirstLeft + (key.column - 1) * KeyPitch,
                                          KeyFirstTop + (key.row - 1) * KeyPitch,
                                          key.span == 2 ? WideKeyWidth : KeySize, KeySize));
        connect(button, &QPushButton::clicked, this, [this, &key] { Key_Click(key); });
    }
    sstab2_->SetTab(0);
}

void SoftKeyboard::PlaceKeyboard() {
    keyboard_->setGeometry(PanelRect(left_, top_, KeyboardWidth, KeyboardHeight));
}

void SoftKeyboard::Command4_Click() {
    keyboard_->show();
}

void SoftKeyboard::Command5_Click() {
    keyboard_->setAutoFillBackground(true); // it covers the controls behind it
    keyboard_->hide();
    autoHideKeyboard_ = true;
    command130_->setText(UnpinnedCaption);
}

void SoftKeyboard::Command130_Click() {
    if (command130_->text() == UnpinnedCaption) {
        autoHideKeyboard_ = false;
        command130_->setText(PinnedCaption);
    } else {
        autoHideKeyboard_ = true;
        command130_->setText(UnpinnedCaption);
    }
}

void SoftKeyboard::Result_Click() {
    keyboard_->setVisible(!autoHideKeyboard_);
}

void SoftKeyboard::Key_Click(const SymbolKey& key) {
    // Replaces the selection, or inserts at the caret; the caret then follows the inserted text. The
    // line breaks that the selection leaves in place keep their kind.
    QTextCursor cursor = result_->textCursor();
    ui::InsertExactText(cursor, key.Text());
    result_->setTextCursor(cursor);
}

void SoftKeyboard::Keyboard_MouseDown(int button, int, double x, double y) {
    drag_.MouseDown(button, x, y);
}

void SoftKeyboard::Keyboard_MouseUp(int button, int, double x, double y) {
    if (const std::optional<QPoint> move = drag_.MouseUp(button, x, y)) {
        left_ += move->x();
        top_ += move->y();
        PlaceKeyboard();
    }
}

bool SoftKeyboard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == keyboard_ &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        // Positions in twips relative to the frame; the frame holds the mouse from press to release,
        // so the release arrives here wherever the pointer is.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A press on a control of the frame that does not take it (Label15, the free area of a key page)
        // passes on to the frame; only a press on the frame itself, the first button down, starts a hold.
        if (event->type() == QEvent::MouseButtonPress && mouse->buttons() == mouse->button())
            frameHoldsMouse_ = keyboard_->childAt(mouse->position().toPoint()) == nullptr;
        if (!frameHoldsMouse_)
            return QObject::eventFilter(watched, event);
        const double x = mouse->position().x() * ui::TwipsPerPixel;
        const double y = mouse->position().y() * ui::TwipsPerPixel;
        const int button = VbButton(mouse->button());
        const int shift = VbShift(mouse->modifiers());
        if (event->type() == QEvent::MouseButtonPress)
            Keyboard_MouseDown(button, shift, x, y);
        else
            Keyboard_MouseUp(button, shift, x, y);
        return true;
    }
    if (watched == resultViewport_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        Result_Click();
    return QObject::eventFilter(watched, event);
}

} // namespace kvo
