#include "main/frmImport.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/GuardedTextBoxes.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kvo {
namespace {

using ui::TwipsRect;

// The file-open dialog's design settings.
const QString DialogTitle = QStringLiteral("选择SKP文件");
const QString DialogFilter = QStringLiteral("皮肤文件(*.skp)");
const QString DialogDefaultExtension = QStringLiteral(".skp");

// The controls inside the frame stand where the design puts them, just below the frame's top edge, so
// the frame draws its caption on its top border, in the top line of the frame, and its border through
// the middle of the caption: neither crosses the path box or "浏览".
void DrawCaptionOnTopBorder(QGroupBox* frame) {
    const int captionMiddle = frame->fontMetrics().height() / 2;
    frame->setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: %1px; }"
                       " QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }")
            .arg(captionMiddle));
}

} // namespace

bool IsSkinPackagePath(const QString& path) {
    return path.right(3) == QLatin1String("skp");
}

frmImport::frmImport() {
    setObjectName(QStringLiteral("frmImport"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("皮肤导入"));
    resize(ui::TwipsSize(5715, 1470));

    frame1_ = new QGroupBox(QStringLiteral("请指定一个SKP文件"), this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    frame1_->setGeometry(TwipsRect(120, 120, 5535, 855));
    DrawCaptionOnTopBorder(frame1_);

    // Places inside the frame are measured from the frame's top-left corner.
    label1_ = new QLabel(QStringLiteral("路径:"), frame1_);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(TwipsRect(240, 360, 495, 255));

    text1_ = new ui::GuardedLineEdit(frame1_);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(TwipsRect(720, 240, 3975, 375));

    command1_ = new QPushButton(QStringLiteral("浏览"), frame1_);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(TwipsRect(4800, 240, 615, 375));

    command3_ = new QPushButton(QStringLiteral("取消"), this);
    command3_->setObjectName(QStringLiteral("Command3"));
    command3_->setGeometry(TwipsRect(120, 1080, 855, 375));

    command2_ = new QPushButton(QStringLiteral("确定"), this);
    command2_->setObjectName(QStringLiteral("Command2"));
    command2_->setGeometry(TwipsRect(4800, 1080, 855, 375));

    connect(command1_, &QPushButton::clicked, this, &frmImport::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &frmImport::Command2_Click);
    connect(command3_, &QPushButton::clicked, this, &frmImport::Command3_Click);
}

frmImport::~frmImport() = default;

void frmImport::Command1_Click() {
    // A cancelled dialog gives an empty name, which replaces the path like a chosen one.
    text1_->setText(ui::ShowOpen(this, DialogTitle, DialogFilter, DialogDefaultExtension));
}

void frmImport::Command2_Click() {
    if (!IsSkinPackagePath(text1_->text()))
        ui::MsgBox(QStringLiteral("您选择的不是一个合法的SKP皮肤包文件"), ui::MsgIcon::Information,
                   ui::MsgButtons::Ok, QStringLiteral("提示信息"), this);
}

void frmImport::Command3_Click() {
    Forget(this);
    hide();
    deleteLater();
}

} // namespace kvo
