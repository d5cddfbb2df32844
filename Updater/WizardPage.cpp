/*
 * Builds the frame every wizard page shares: a fixed-size window with the side picture, bold title
 * and separator, all placed in twips. The page icon is built from compiled-in pictures whose
 * resources are registered on first use. Each page is centred on its screen when it is shown by
 * the program. Closing a page with its close box ends the program.
 */
#include "Updater/WizardPage.h"

#include "platform/ui/Process.h"
#include "platform/ui/Twips.h"

#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

// The pictures are compiled into this static library; a program linking it must register them.
static void InitUpdaterResources() {
    Q_INIT_RESOURCE(updater);
}

namespace kvo::updater {
namespace {

QIcon WizardIcon() {
    // The static's initializer runs once, on the first call, so the resources are registered
    // before any picture path below is loaded.
    static const bool resources = (InitUpdaterResources(), true);
    Q_UNUSED(resources);
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/updater/wizard-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

// CustomizeWindowHint keeps only the hints listed, so the window gets a title, system menu,
// minimize and close box, but no maximize button.
WizardPage::WizardPage(const QString& pageName, const QString& title)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(pageName);
    setWindowTitle(QStringLiteral("Zandrel 1.0"));
    setWindowIcon(WizardIcon());
    setFixedSize(ui::TwipsSize(7230, 5160));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(ui::TwipsRect(0, 50, 1965, 5100));
    Image1->setPixmap(QPixmap(QStringLiteral(":/updater/side.png")));

    Label1 = AddLabel(QStringLiteral("Label1"), title, frame::ContentLeft, 240, frame::ContentWidth, 375);
    QFont titleFont(QStringLiteral("宋体"));
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    Label1->setFont(titleFont);

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    // The width is 7230 - 2100 - 120 = 5010 twips, so the line stops 120 twips short of the
    // window's right edge.
    Line1->setGeometry(
        ui::TwipsRect(frame::ContentLeft, frame::LineTop, 7230 - frame::ContentLeft - 120, 30));
}

QLabel* WizardPage::AddLabel(const QString& name, const QString& text, int left, int top, int width,
                             int height) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setGeometry(ui::TwipsRect(left, top, width, height));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void WizardPage::showEvent(QShowEvent* event) {
    QScreen* s = screen();
    // Only non-spontaneous shows, the ones that show() causes, recentre the page. A restore by the
    // window system leaves the page where the user put it. The check also covers a page that has
    // no screen.
    if (!event->spontaneous() && s) {
        // frameGeometry includes the window frame, so the whole window is centred and not just its
        // client area.
        QRect centred = frameGeometry();
        centred.moveCenter(s->availableGeometry().center());
        move(centred.topLeft());
    }
    QWidget::showEvent(event);
}

void WizardPage::closeEvent(QCloseEvent* event) {
    event->accept();
    ui::EndProgram();
}

} // namespace kvo::updater
