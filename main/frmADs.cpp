#include "main/frmADs.h"

#include "platform/ui/FitText.h"
#include "platform/ui/Twips.h"
#include "shared/Deployment.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <limits>

namespace kvo {
namespace {

using ui::TwipsRect;

} // namespace

frmADs::frmADs(QWidget* mainWindow, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mainWindow_(mainWindow) {
    DisableSandboxWhenRoot();
    setObjectName(QStringLiteral("frmADs"));
    setAttribute(Qt::WA_DeleteOnClose);
    ui::CentreWhenFirstShown(this);
    setWindowTitle(u"帮助我们"_qs);
    setFixedSize(ui::TwipsSize(3585, 4770));

    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setTextFormat(Qt::PlainText);
    label1_->setWordWrap(true);
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1_->setText(
        u"Vexlo文字转换工具是一款受到众多网友欢迎的软件.为了完善和继续开发我们的软件,希望您能点击下面的广告来支持赞助我们!我们将会免费带给你更好的软件!"_qs);
    label1_->setGeometry(TwipsRect(120, 120, 3375, 735));
    ui::FitLabelFont(label1_); // designed for a 9-point font with tight lines

    QString error;
    browser_ = LoadAdBrowser(this, this, &error);
    if (browser_) {
        ad_ = browser_->Control();
    } else {
        qWarning("The advertisement cannot be shown: %s", qPrintable(error));
        ad_ = new QWidget(this);
        ad_->setObjectName(QStringLiteral("AD"));
    }
    ad_->setGeometry(TwipsRect(120, 960, 3375, 2895));

    label2_ = new QLabel(this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setTextFormat(Qt::PlainText);
    label2_->setText(u"       请点击上面的广告以继续"_qs);
    label2_->setGeometry(TwipsRect(120, 3960, 3375, 255));

    command1_ = new QPushButton(u"继  续"_qs, this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(TwipsRect(120, 4320, 3375, 375));
    command1_->setEnabled(false);

    connect(command1_, &QPushButton::clicked, this, &frmADs::Command1_Click);

    Form_Load();
}

frmADs::~frmADs() {
    // The browser reports to this window; it goes first, while the window is still whole.
    delete ad_;
}

void frmADs::Form_Load() {
    // Without a configured web host there is no page to show; the close box still leads on.
    const QString address = Deployment::Load().VersionPageUrl(QStringLiteral("AD.htm"));
    if (!address.isEmpty() && browser_)
        browser_->Navigate(QUrl(address));
}

void frmADs::AD_BeforeNavigate2() {
    // The count stops at the top of its 16-bit range instead of wrapping round to negative numbers.
    if (navCount_ < std::numeric_limits<qint16>::max())
        ++navCount_;
    if (navCount_ == 3)
        adClicked_ = true;
}

void frmADs::AD_DocumentComplete() {
    if (adClicked_)
        command1_->setEnabled(true);
}

void frmADs::Command1_Click() {
    ShowMainWindow();
    hide();
    close();
}

void frmADs::ShowMainWindow() {
    if (mainWindow_)
        mainWindow_->show();
}

void frmADs::closeEvent(QCloseEvent* event) {
    // Whichever way the window goes, the user is never left with a hidden program.
    ShowMainWindow();
    Forget(this);
    event->accept();
}

} // namespace kvo
