#pragma once

#include "platform/ui/GuardedTextBoxes.h"
#include "platform/ui/PlainTextBox.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <QtMath>
#include <limits>

namespace kvo {

// The controls of the converter's tabs, each made with its name and place: frames with a caption that
// hold one text box filling them below the caption, buttons and labels.

inline QGroupBox* NewFrame(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setGeometry(geometry);
    return frame;
}

// Inside a frame: 8 pixels from the sides and the bottom, below the caption line.
inline QRect FillFrame(const QGroupBox* frame) {
    return frame->rect().adjusted(8, 20, -8, -8);
}

// A multi-line text box without scroll bars that keeps its text exactly; the Tab key moves on to the
// next control.
inline ui::PlainTextBox* NewMultiLineBox(QGroupBox* frame, const char* name) {
    auto* box = new ui::PlainTextBox(frame);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(FillFrame(frame));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    return box;
}

// The space between a multi-line box's border and its text, QTextDocument's default margin.
constexpr int TextBoxMargin = 4;

// How far a line edit lifts a line of Chinese text: it aligns its line to its own font's ascent, and
// characters from a taller fallback font rise above it by the difference.
inline int ChineseLineLift(const QFont& font) {
    QTextLayout layout(QStringLiteral("汉"), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return qMax(0, qCeil(line.ascent()) - QFontMetrics(font).ascent());
}

// A single-line box drawn tall shows its line at the top, where a multi-line box shows its first line:
// as far from the border as the document margin, not touching it. (A line edit keeps a margin of its
// own of 1 pixel above its line and 2 beside it.)
inline void PlaceLineAtTop(QLineEdit* box) {
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    box->setTextMargins(TextBoxMargin - 2, TextBoxMargin - 1 + ChineseLineLift(box->font()), 0, 0);
}

// A single-line text box drawn as tall as its frame, its line at the top, that ignores a paste or drop
// without text.
inline QLineEdit* NewSingleLineBox(QGroupBox* frame, const char* name) {
    auto* box = new ui::GuardedLineEdit(frame);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(FillFrame(frame));
    PlaceLineAtTop(box);
    // The whole text, however long: QLineEdit would cut it at 32,767 characters.
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

inline QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption,
                              const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

inline QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

} // namespace kvo
