#include "main/frmMain.h"

#include "main/DecorationTab.h"
#include "main/LookAlikeTab.h"
#include "main/PanelLayout.h"
#include "main/SSTab.h"
#include "main/ScriptTab.h"
#include "main/SkinLayout.h"
#include "main/SoftKeyboard.h"
#include "main/UpdateTab.h"
#include "main/frmADs.h"
#include "main/frmAboutMe.h"
#include "main/frmAboutThis.h"
#include "main/frmReader.h"
#include "main/frmSkinSel.h"
#include "main/modADisplay.h"
#include "main/modVerConfig.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Process.h"
#include "platform/ui/SingleWindow.h"
#include "platform/ui/Twips.h"
#include "shared/FileNames.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

// The pictures are compiled into the static library; its resources must be registered by name.
static void InitMainResources() {
    Q_INIT_RESOURCE(main);
}

namespace kvo {
namespace {

// Design geometry of the window, in twips.
constexpr int ClientWidth = 9465;
constexpr int ClientHeight = 8025;
constexpr QRect Image1Design{0, 0, 9540, 8040}; // left, top, width, height
constexpr int PanelLeft = 360;
constexpr int PanelTop = 360;
constexpr int PanelWidth = 6375;
constexpr int PanelHeight = 6975;

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/kvo/icons/kvo-%1.png").arg(size), QSize(size, size));
    return icon;
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

frmMain* frmMain::Start() {
    auto* window = new frmMain;
    window->Form_Load();
    if (!window->endedByLoad_ && !window->hiddenByLoad_)
        window->show();
    return window;
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    InitMainResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Vexlo文字转换工具 1.5Beta"));
    setWindowIcon(ProgramIcon());
    ui::CentreWhenFirstShown(this);
    // Fixed single border: minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    client_ = new QWidget(this);
    setCentralWidget(client_);
    // The window's size follows the client area and the menu bar and cannot be changed by the user.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    SetClientSizeTwips(ClientWidth, ClientHeight);

    image1_ = new QLabel(client_);
    image1_->setObjectName(QStringLiteral("Image1"));
    // Not stretched: the picture shows at its own size from the top-left corner.
    image1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image1_->setScaledContents(false);
    image1_->setGeometry(
        ui::TwipsRect(Image1Design.x(), Image1Design.y(), Image1Design.width(), Image1Design.height()));
    image1_->setPixmap(QPixmap(QStringLiteral(":/kvo/background.jpg")));

    panel_ = new SSTab(client_);
    panel_->setObjectName(QStringLiteral("Panel"));
    panel_->setGeometry(ui::TwipsRect(PanelLeft, PanelTop, PanelWidth, PanelHeight));
    const QString captions[] = {QStringLiteral("Vexlo转换"), QStringLiteral("简TO繁转换"),
                                QStringLiteral("繁TO简转换"), QStringLiteral("符号美化"),
                                QStringLiteral("程序升级")};
    for (const QString& caption : captions)
        panel_->AddPage(caption);
    panel_->SetTab(0);
    CreateTabs();

    // Tab 4: the update status; the first change of tab fills it.
    updateTab_ = new UpdateTab(TabPage(4));
    connect(panel_, &SSTab::Click, updateTab_, &UpdateTab::Panel_Click);

    CreateMenus();

    const auto setClientSize = [this](int width, int height) {
        SetClientSizeTwips(width, height);
    };
    skin_ = new SkinLayout({image1_, panel_, m8_, setClientSize}, this);
    connect(m8_, &QAction::triggered, skin_, &SkinLayout::m8_Click);
    connect(m9_, &QAction::triggered, this, &frmMain::m9_Click);

    // The focus starts on the tab control, first in the tab order.
    panel_->setFocus();
}

frmMain::~frmMain() = default;

QWidget* frmMain::TabPage(int tab) const {
    return panel_->widget(tab);
}

void frmMain::CreateTabs() {
    lookAlike_ = new LookAlikeTab(TabPage(0), this);
    simplifiedToTraditional_ = new ScriptTab(TabPage(1), ScriptTab::SimplifiedToTraditional(), this);
    traditionalToSimplified_ = new ScriptTab(TabPage(2), ScriptTab::TraditionalToSimplified(), this);
    decoration_ = new DecorationTab(TabPage(3), panel_, TabPage(0), lookAlike_->Result(), this);
    // Made last on its tab, the keyboard lies in front of the other controls there.
    keyboard_ = new SoftKeyboard(TabPage(0), lookAlike_->Result(), this);

    // Tab order on the first tab: Panel, Source, Result, the convert, copy, clear and symbol buttons;
    // "符号美化" comes late.
    // The tab control's own stop is its tab bar (its focus proxy); given the tab control itself,
    // setTabOrder would put Source after the last control of all its pages instead.
    QWidget::setTabOrder(panel_->focusProxy(), lookAlike_->Source());
    QWidget::setTabOrder(lookAlike_->Source(), lookAlike_->Result());
    QWidget::setTabOrder(lookAlike_->Result(), lookAlike_->Command1());
    QWidget::setTabOrder(lookAlike_->Command1(), lookAlike_->Command2());
    QWidget::setTabOrder(lookAlike_->Command2(), lookAlike_->Command3());
    QWidget::setTabOrder(lookAlike_->Command3(), keyboard_->Command4());
}

void frmMain::CreateMenus() {
    i0_ = menuBar()->addMenu(QStringLiteral("程序"));
    i0_->setObjectName(QStringLiteral("i0"));
    m0_ = AddItem(i0_, "m0", QStringLiteral("进行<Vexlo转换>"));
    m1_ = AddItem(i0_, "m1", QStringLiteral("进行<简TO繁转换>"));
    m2_ = AddItem(i0_, "m2", QStringLiteral("进行<繁TO简转换>"));
    mQQ_ = AddItem(i0_, "mQQ", QStringLiteral("QQ个性签名资料"));
    spt0_ = i0_->addSeparator();
    spt0_->setObjectName(QStringLiteral("spt0"));
    m3_ = AddItem(i0_, "m3", QStringLiteral("打开<符号美化>"));
    m7_ = AddItem(i0_, "m7", QStringLiteral("退出程序"));

    i2_ = menuBar()->addMenu(QStringLiteral("皮肤"));
    i2_->setObjectName(QStringLiteral("i2"));
    m8_ = AddItem(i2_, "m8", QStringLiteral("关闭/打开皮肤功能"));
    m9_ = AddItem(i2_, "m9", QStringLiteral("更换皮肤"));

    i1_ = menuBar()->addMenu(QStringLiteral("关于"));
    i1_->setObjectName(QStringLiteral("i1"));
    m4_ = AddItem(i1_, "m4", QStringLiteral("关于 Vexlo文字转换"));
    m5_ = AddItem(i1_, "m5", QStringLiteral("关于 作者"));
    m6_ = AddItem(i1_, "m6", QStringLiteral("联系 我")); // has no action

    connect(m0_, &QAction::triggered, this, &frmMain::m0_Click);
    connect(m1_, &QAction::triggered, this, &frmMain::m1_Click);
    connect(m2_, &QAction::triggered, this, &frmMain::m2_Click);
    connect(m3_, &QAction::triggered, this, &frmMain::m3_Click);
    connect(m7_, &QAction::triggered, this, &frmMain::m7_Click);
    // m4, m5, m9 and mQQ show the about boxes, the skin selector and the reader; m8 switches the skin
    // layout. Their windows' code connects them.
    connect(m4_, &QAction::triggered, this, [] { frmAboutThis::ShowWindow(); });
    connect(m5_, &QAction::triggered, this, [] { frmAboutMe::ShowWindow(); });
    connect(mQQ_, &QAction::triggered, this, [] { frmReader::ShowWindow(); });
}

void frmMain::SetClientSizeTwips(int width, int height) {
    client_->setFixedSize(ui::TwipsSize(width, height));
}

QSize frmMain::ClientSizeTwips() const {
    return QSize(ui::Twips(client_->width()), ui::Twips(client_->height()));
}

void frmMain::Form_Load() {
    // 1. The local version numbers.
    MainVersion = 1;
    DataVersion = 1;

    // 2. The first-start setting.
    if (settings::GetSetting(SettingsApp, QStringLiteral("ver"), QStringLiteral("ver")).isEmpty())
        settings::SaveSetting(SettingsApp, QStringLiteral("ver"), QStringLiteral("ver"), QStringLiteral("1"));

    // 3. The advertisement gate: when the advertisement window is to be shown, set hiddenByLoad_ and
    //    show frmADs; the window stays hidden until its continue button shows this one.
    if (ShouldDisplayAD()) {
        hiddenByLoad_ = true;
        hide();
        frmADs::ShowWindow(this);
    }

    // 4. A click into Result hides the soft keyboard until the user pins it.
    keyboard_->SetAutoHideKeyboard(true);

    // 5. The start-up update check: when it starts the update wizard it ends Main; then set endedByLoad_
    //    and return at once, so that neither the skin is restored nor the window shown.
    if (updateTab_->StartupUpdateCheck()) {
        endedByLoad_ = true;
        return;
    }

    // 6. Restore the skin stored in the settings.
    skin_->RestoreSkin();

    // 7. Return; Start() shows the window unless it stays hidden.
}

void frmMain::Form_Unload() {
    // Release the conversion object.
    lookAlike_->Converter().Release();
    ui::EndProgram();
}

void frmMain::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void frmMain::m0_Click() {
    panel_->SetTab(0);
}
void frmMain::m1_Click() {
    panel_->SetTab(1);
}
void frmMain::m2_Click() {
    panel_->SetTab(2);
}
void frmMain::m3_Click() {
    panel_->SetTab(3);
}

void frmMain::m9_Click() {
    frmSkinSel::ShowWindow(skin_);
}

void frmMain::m7_Click() {
    if (ui::MsgBox(QStringLiteral("您确定要退出程序吗?"), ui::MsgIcon::None, ui::MsgButtons::OkCancel,
                   QStringLiteral("提示信息")) == ui::MsgResult::Ok)
        ui::EndProgram();
}

} // namespace kvo
