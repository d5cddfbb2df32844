#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kvo {

// Tabs 1 and 2, simplified to traditional and back: an input box, an output box, and the buttons
// convert, copy (without a message) and clear. The two tabs differ only in names, captions and mapping.
class ScriptTab : public QObject {
    Q_OBJECT

public:
    struct Names {
        const char* inputFrame;
        const char* input;
        const char* outputFrame;
        const char* output;
        const char* convert;
        const char* clear;
        const char* copy;
        const char* note;
        QString convertCaption;
        std::function<QString(const QString&)> mapping;
    };

    // Tab 1: Frame3/Text1, Frame4/Text2, Command122 "转换为繁体", Command123, Command124, Label6.
    static Names SimplifiedToTraditional();
    // Tab 2: Frame5/Text3, Frame6/Text4, Command125 "转换为简体", Command127, Command126, Label7.
    static Names TraditionalToSimplified();

    ScriptTab(QWidget* tabPage, Names names, QObject* parent = nullptr);

    QLineEdit* Input() const { return input_; }
    QLineEdit* Output() const { return output_; }

    void Convert_Click();
    void Copy_Click();
    void Clear_Click();

private:
    std::function<QString(const QString&)> mapping_;
    QGroupBox* inputFrame_ = nullptr;
    QLineEdit* input_ = nullptr;
    QGroupBox* outputFrame_ = nullptr;
    QLineEdit* output_ = nullptr;
    QPushButton* convert_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* clear_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace kvo
