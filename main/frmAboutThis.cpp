/*
 * Builds the fixed-size about box as a column of plain-text labels. The labels share one left
 * margin and width and differ only in top and height. Label6 is the only label watched for clicks,
 * and closeEvent calls Forget before accepting.
 */
#include "main/frmAboutThis.h"

#include "platform/ui/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>

namespace kvo {
namespace {

// Every label spans the client area from the same left margin.
constexpr int LabelLeft = 120;
// 120 + 4695 = 4815 twips, which leaves the same 120-twip margin on the right of the 4935-twip
// window.
constexpr int LabelWidth = 4695;

} // namespace

frmAboutThis::frmAboutThis(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAboutThis"));
    setAttribute(Qt::WA_DeleteOnClose);
    ui::CentreWhenFirstShown(this);
    setWindowTitle(u"关于 This"_qs);
    setFixedSize(ui::TwipsSize(4935, 3540));

    QLabel* label1 = AddLabel("Label1", u"Kvo - Character Transformer"_qs, 120, 495);
    QFont display(QStringLiteral("Arial Black"));
    // The size is given in twips and converted, so the title scales with the rest of the design.
    display.setPixelSize(ui::Px(270));
    display.setWeight(QFont::Black);
    label1->setFont(display);
    label1->setWordWrap(false);

    AddLabel("Label2", u"设计与编程: Quorlen.K"_qs, 720, 255);
    AddLabel(
        "Label3",
        u"Vexlo文字转换工具是一款受众多网友喜爱的好用软件,它能将普通的文字转换成富有个性的Vexlo文字.内置海量文字数据库,功能强大,使用简便."_qs,
        1080, 975);
    AddLabel("Label5", u"版本:1.5 Beta,文字数据库版本:2.0(#0002)"_qs, 2160, 255);
    label6_ = AddLabel("Label6", u"最后更新时间:14th,Oct,2007"_qs, 2520, 255);
    AddLabel("Label7", u"广告业务请联系 ads@example.org"_qs, 2880, 255);

    label6_->installEventFilter(this);
}

frmAboutThis::~frmAboutThis() = default;

QLabel* frmAboutThis::AddLabel(const char* name, const QString& text, int top, int height) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(ui::TwipsRect(LabelLeft, top, LabelWidth, height));
    return label;
}

bool frmAboutThis::eventFilter(QObject* watched, QEvent* event) {
    // A left-button release on the date line calls Label6_Click, and the event is not consumed.
    if (watched == label6_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        Label6_Click();
    return QWidget::eventFilter(watched, event);
}

void frmAboutThis::closeEvent(QCloseEvent* event) {
    Forget(this);
    event->accept();
}

} // namespace kvo
