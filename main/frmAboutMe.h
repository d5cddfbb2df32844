#pragma once

#include "platform/ui/SingleWindow.h"

#include <QWidget>
#include <array>

class QLabel;
class QTimer;

namespace kvo {

// The author box: banner, picture and four contact labels. A hidden click area on the banner (Label5)
// starts four timers that slide the contact labels down at their own speeds; "关闭" closes the box,
// which has no title bar.
// One instance (ShowWindow, Instance): created in its design state when first shown, brought forward
// unchanged while it is open.
class frmAboutMe : public QWidget, public ui::SingleInstanceWindow<frmAboutMe> {
    Q_OBJECT

public:
    explicit frmAboutMe(QWidget* parent = nullptr);
    ~frmAboutMe() override;

    // The top of a contact label in twips: the animation's own coordinate, kept exactly.
    int TopTwips(const QLabel* label) const;

    void Label5_Click();
    void Label7_Click();
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // One contact label with the timer that moves it.
    struct Slide {
        QLabel* label = nullptr;
        QTimer* timer = nullptr;
        int left = 0;
        int top = 0;
        int width = 0;
        int step = 0;
        int limit = 0;
    };

    QLabel* AddLabel(const char* name, const QString& text, int left, int top, int width, int height);
    QLabel* AddPicture(const char* name, const QString& resource, int left, int top, int width, int height);
    void Tick(Slide& slide);

    std::array<Slide, 4> slides_; // Timer1 .. Timer4
    QLabel* label5_ = nullptr;
    QLabel* label6_ = nullptr;
    QLabel* label7_ = nullptr;
};

} // namespace kvo
