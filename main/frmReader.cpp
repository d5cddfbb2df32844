#include "main/frmReader.h"

#include "platform/codepage/AnsiCodePage.h"
#include "platform/ui/GuardedTextBoxes.h"
#include "platform/ui/Twips.h"

#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

// Resources of a static library are registered by name, outside any namespace.
static void InitReaderResources() {
    static bool registered = false;
    if (!registered) {
        Q_INIT_RESOURCE(frmReader);
        registered = true;
    }
}

namespace kvo {

using ui::TwipsRect;

QString frmReader::BuiltInText() {
    InitReaderResources();
    QFile resource(QStringLiteral(":/reader/signatures.txt"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    // The collection is kept in the system code page of its users, 936 (GBK), with CR LF line ends. It
    // is shown as that code page reads it: control characters stay in the text, and a lead byte without
    // a valid second byte reads as "?".
    QString text = codepage::FromAnsi(resource.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

frmReader::frmReader(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmReader"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Vexlo阅读器 1.0"_qs);
    resize(ui::TwipsSize(4710, 4815));

    text1_ = new ui::GuardedPlainTextEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text1_->setPlainText(BuiltInText());
    text1_->setGeometry(TwipsRect(120, 120, 4455, 4215));

    auto* line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Plain);
    line1->setGeometry(ui::Px(120), ui::Px(4440), ui::Px(4560 - 120), 1);

    auto* label1 = new QLabel(u"Quorlen Kvo-Reader 1.0"_qs, this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setTextFormat(Qt::PlainText);
    label1->setGeometry(TwipsRect(1440, 4560, 3135, 255));

    command1_ = new QPushButton(u"确定"_qs, this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(TwipsRect(120, 4560, 1215, 255));
    connect(command1_, &QPushButton::clicked, this, &frmReader::Command1_Click);
}

frmReader::~frmReader() = default;

void frmReader::Command1_Click() {
    hide();
    close();
}

void frmReader::closeEvent(QCloseEvent* event) {
    Forget(this);
    event->accept();
}

} // namespace kvo
