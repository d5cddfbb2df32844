#pragma once

#include "platform/ui/PlainTextBox.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QString>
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

// A single-line text box drawn as tall as its frame, its line at the top.
inline QLineEdit* NewSingleLineBox(QGroupBox* frame, const char* name) {
    auto* box = new QLineEdit(frame);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(FillFrame(frame));
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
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
