#include "main/frmADs.h"

#include "platform/ui/FitText.h"
#include "platform/ui/Twips.h"
#include "shared/Deployment.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <limits>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kvo {
namespace {

using ui::TwipsRect;

// Chromium reads its flags when the first browser is created, so this also works after the
// QApplication exists; it is idempotent.
void DisableSandboxWhenRoot() {
#ifdef Q_OS_UNIX
    if (geteuid() != 0)
        return;
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains("--no-sandbox"))
        return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            flags.isEmpty() ? QByteArray("--no-sandbox") : flags + " --no-sandbox");
#endif
}

QString RandomToken() {
    QString token = QStringLiteral("kvo-document-complete-");
    for (int i = 0; i < 4; ++i)
        token += QString::number(QRandomGenerator::system()->generate64(), 36);
    return token;
}

} // namespace

void PrepareWebEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    DisableSandboxWhenRoot();
}

AdBrowserPage::AdBrowserPage(QObject* parent) : QWebEnginePage(parent), completeToken_(RandomToken()) {
    QWebEngineScript reporter;
    reporter.setName(QStringLiteral("kvo-document-complete"));
    reporter.setWorldId(QWebEngineScript::ApplicationWorld);
    reporter.setInjectionPoint(QWebEngineScript::DocumentCreation);
    reporter.setRunsOnSubFrames(true);
    reporter.setSourceCode(
        QStringLiteral("window.addEventListener('load', function () { console.log('%1'); });")
            .arg(completeToken_));
    scripts().insert(reporter);
    // The main document's end is also reported when it failed and an error page shows instead.
    connect(this, &QWebEnginePage::loadFinished, this, &AdBrowserPage::DocumentComplete);
}

bool AdBrowserPage::acceptNavigationRequest(const QUrl&, NavigationType, bool) {
    emit BeforeNavigate2();
    return true;
}

void AdBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                             int lineNumber, const QString& sourceId) {
    if (message == completeToken_) {
        emit DocumentComplete();
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceId);
}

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

    ad_ = new QWebEngineView(this);
    ad_->setObjectName(QStringLiteral("AD"));
    page_ = new AdBrowserPage(ad_);
    ad_->setPage(page_);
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

    connect(page_, &AdBrowserPage::BeforeNavigate2, this, &frmADs::AD_BeforeNavigate2);
    connect(page_, &AdBrowserPage::DocumentComplete, this, &frmADs::AD_DocumentComplete);
    connect(command1_, &QPushButton::clicked, this, &frmADs::Command1_Click);

    Form_Load();
}

frmADs::~frmADs() = default;

void frmADs::Form_Load() {
    // Without a configured web host there is no page to show; the close box still leads on.
    const QString address = Deployment::Load().VersionPageUrl(QStringLiteral("AD.htm"));
    if (!address.isEmpty())
        ad_->load(QUrl(address));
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
