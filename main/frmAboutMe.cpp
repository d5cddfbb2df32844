/*
 * Builds the frameless author box and runs its slide animation. Each contact label is paired with
 * a timer in slides_, and the slide keeps the label's top in twips. Label5's click starts the
 * timers. Each tick adds the slide's step to that top and moves the label, and the timer stops
 * once the top has passed the limit. Label7's click closes the box, and closeEvent stops the
 * timers and calls Forget before accepting.
 */
#include "main/frmAboutMe.h"

#include "platform/ui/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

// Resources of a static library are registered by name, outside any namespace.
static void InitAboutMeResources() {
    // The flag makes Q_INIT_RESOURCE run once per process, however many times the box is created.
    static bool registered = false;
    if (!registered) {
        Q_INIT_RESOURCE(frmAboutMe);
        registered = true;
    }
}

namespace kvo {
namespace {

constexpr int ContactHeight = 255;

// The thank-you text appears when Label4 (moved by Timer1) is exactly here.
constexpr int ThanksTop = 6500;

// One row of the design: the label and timer names, the tick interval in milliseconds, the label's
// start rectangle in twips, and the twips added per tick until top passes limit.
struct SlideDesign {
    const char* label;
    const char* timer;
    int intervalMs;
    int left;
    int top;
    int width;
    int step;
    int limit;
};

// Timer1 moves Label4, Timer2 Label3, Timer3 Label2 and Timer4 Label1.
constexpr std::array<SlideDesign, 4> Slides{{
    {"Label4", "Timer1", 1, 3240, 2880, 2655, 20, 6500},
    {"Label3", "Timer2", 4, 3240, 2400, 2655, 50, 6000},
    {"Label2", "Timer3", 5, 3240, 1920, 2775, 50, 5500},
    {"Label1", "Timer4", 10, 3240, 1440, 2655, 30, 5000},
}};

// Only the release of the left button counts as a click, so pressing and dragging off does
// nothing.
bool IsLeftClick(QEvent* event) {
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

} // namespace

frmAboutMe::frmAboutMe(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    InitAboutMeResources();
    setObjectName(QStringLiteral("frmAboutMe"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ui::TwipsSize(6045, 7185));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    AddPicture("Image2", QStringLiteral(":/about/banner.png"), 0, 0, 6030, 1035);
    AddPicture("Image1", QStringLiteral(":/about/portrait.png"), 0, 1080, 3135, 6075);

    // The order matches Slides, so contacts[i] becomes the caption of Slides[i].label.
    const std::array<QString, 4> contacts{
        u"MSN: qk@example.org"_qs,    // Label4
        u"QQ: 88880000"_qs,           // Label3
        u"E-mail: qk@example.org"_qs, // Label2
        u"作者: Quorlen.K"_qs,        // Label1
    };
    for (std::size_t i = 0; i < Slides.size(); ++i) {
        const SlideDesign& design = Slides[i];
        // Copying the design values into the slide keeps the animation's top in whole twips, so
        // pixel rounding never builds up over many ticks.
        Slide& slide = slides_[i];
        slide.left = design.left;
        slide.top = design.top;
        slide.width = design.width;
        slide.step = design.step;
        slide.limit = design.limit;
        slide.label =
            AddLabel(design.label, contacts[i], design.left, design.top, design.width, ContactHeight);
        // A sliding label keeps its caption on one line.
        slide.label->setWordWrap(false);
        slide.timer = new QTimer(this);
        slide.timer->setObjectName(QString::fromLatin1(design.timer));
        slide.timer->setInterval(design.intervalMs);
        // The intervals are 1 to 10 ms, so a precise timer keeps the four speeds apart.
        slide.timer->setTimerType(Qt::PreciseTimer);
    }

    label6_ = AddLabel("Label6", u"Thanks For Your Using!"_qs, 3360, 2640, 2655, 1095);
    label6_->hide();
    label7_ = AddLabel("Label7", u"关闭"_qs, 5640, 0, 375, 255);
    label7_->setCursor(Qt::PointingHandCursor);
    // An invisible click area on the banner: no caption, nothing painted.
    label5_ = AddLabel("Label5", QString(), 875, 450, 450, 450);

    label5_->installEventFilter(this);
    label7_->installEventFilter(this);
    connect(slides_[0].timer, &QTimer::timeout, this, &frmAboutMe::Timer1_Timer);
    connect(slides_[1].timer, &QTimer::timeout, this, &frmAboutMe::Timer2_Timer);
    connect(slides_[2].timer, &QTimer::timeout, this, &frmAboutMe::Timer3_Timer);
    connect(slides_[3].timer, &QTimer::timeout, this, &frmAboutMe::Timer4_Timer);
}

frmAboutMe::~frmAboutMe() = default;

QLabel* frmAboutMe::AddLabel(const char* name, const QString& text, int left, int top, int width,
                             int height) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(ui::TwipsRect(left, top, width, height));
    return label;
}

QLabel* frmAboutMe::AddPicture(const char* name, const QString& resource, int left, int top, int width,
                               int height) {
    auto* image = new QLabel(this);
    image->setObjectName(QString::fromLatin1(name));
    image->setPixmap(QPixmap(resource));
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setGeometry(ui::TwipsRect(left, top, width, height));
    return image;
}

// A slide label returns its exact twips top. Any other label's top is converted back from pixels
// and may be rounded.
int frmAboutMe::TopTwips(const QLabel* label) const {
    for (const Slide& slide : slides_) {
        if (slide.label == label)
            return slide.top;
    }
    return ui::Twips(label->y());
}

void frmAboutMe::Label5_Click() {
    // Only idle timers are started, so repeated clicks do not restart running ones. A timer that
    // has finished starts again, but its next tick finds top past the limit and stops it.
    for (Slide& slide : slides_) {
        if (!slide.timer->isActive())
            slide.timer->start();
    }
}

void frmAboutMe::Label7_Click() {
    hide();
    close();
}

void frmAboutMe::Tick(Slide& slide) {
    // The test is strict, so the label still moves once from exactly the limit. Label4 reaches
    // 6500 after 181 ticks of 20 from 2880, then moves to 6520, and the next tick stops its timer.
    if (slide.top > slide.limit) {
        slide.timer->stop();
        return;
    }
    slide.top += slide.step;
    slide.label->move(ui::Px(slide.left), ui::Px(slide.top));
}

void frmAboutMe::Timer1_Timer() {
    Tick(slides_[0]);
    // Label6 appears only on the tick that lands exactly on 6500. Label4's 20-twip steps from 2880
    // hit that value.
    if (slides_[0].top == ThanksTop)
        label6_->show();
}

void frmAboutMe::Timer2_Timer() {
    Tick(slides_[1]);
}
void frmAboutMe::Timer3_Timer() {
    Tick(slides_[2]);
}
void frmAboutMe::Timer4_Timer() {
    Tick(slides_[3]);
}

bool frmAboutMe::eventFilter(QObject* watched, QEvent* event) {
    if (IsLeftClick(event)) {
        if (watched == label5_)
            Label5_Click();
        else if (watched == label7_) {
            Label7_Click();
            // The click closed the window, so the release is reported as handled and goes no
            // further.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmAboutMe::closeEvent(QCloseEvent* event) {
    // The timers stop with the window, so nothing ticks on a window that is going away.
    for (Slide& slide : slides_)
        slide.timer->stop();
    Forget(this);
    event->accept();
}

} // namespace kvo
