/*
 * The skin selector window: it lays out its controls in twips, fills the list from the Skin folder
 * in Form_Load, and shows a skin's thumbnail and description when the selection changes. Apply and
 * OK both go through LoadSelectedIntoMainWindow, which checks in turn for a selection, the
 * SkinEnabled flag and the main window's layout before loading the picture. OK then stores the
 * skin in the settings and unloads. ShowWindow creates the selector through a factory passed to
 * ShowInstance, and Unload calls Forget before deleting it later.
 */
#include "main/frmSkinSel.h"

#include "main/SkinFolder.h"
#include "main/SkinLayout.h"
#include "main/frmImport.h"
#include "main/modCacher.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Process.h"
#include "platform/ui/Twips.h"
#include "shared/Deployment.h"
#include "shared/FileNames.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

namespace kvo {
namespace {

using ui::MsgBox;
using ui::MsgButtons;
using ui::MsgIcon;
using ui::TwipsRect;

// The window's design, in twips.
constexpr int ClientWidth = 3915;
constexpr int ClientHeight = 5505;

// The rect is used as given, so callers convert it with TwipsRect first; it is relative to the
// parent, which is the frame for controls inside a frame.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, QRect twips) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(twips);
    return label;
}

QGroupBox* MakeFrame(QWidget* parent, const QString& name, const QString& caption, QRect twips) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    frame->setGeometry(twips);
    return frame;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, QRect twips) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(twips);
    return button;
}

} // namespace

// The factory passes Form_Load's failure on as null. The failed selector is deleted later, not at
// once, so it still exists until the event loop runs.
frmSkinSel* frmSkinSel::ShowWindow(SkinLayout* mainSkin) {
    return ShowInstance([mainSkin]() -> frmSkinSel* {
        auto* selector = new frmSkinSel(mainSkin);
        return selector->Form_Load() ? selector : nullptr; // a failed load has unloaded it
    });
}

// mainSkin_ is a QPointer, so it reads null if the main layout is destroyed, and applying a skin
// then reports a failed load instead of using a dangling pointer.
frmSkinSel::frmSkinSel(SkinLayout* mainSkin) : mainSkin_(mainSkin) {
    setObjectName(QStringLiteral("frmSkinSel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("皮肤选择器"));
    resize(ui::TwipsSize(ClientWidth, ClientHeight));
    // The connections below use list_ and the buttons, so the controls must exist before them;
    // connecting a null sender would do nothing.
    CreateControls();

    // The list's click: a new selection, by mouse or keyboard.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        // The selection also changes when it is cleared, for example by list_->clear in Form_Load;
        // those changes are skipped here.
        if (SelectedSkin())
            List_Click();
    });
    connect(command1_, &QPushButton::clicked, this, &frmSkinSel::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &frmSkinSel::Command2_Click);
    connect(command3_, &QPushButton::clicked, this, &frmSkinSel::Command3_Click);
    connect(command4_, &QPushButton::clicked, this, &frmSkinSel::Command4_Click);
}

frmSkinSel::~frmSkinSel() = default;

// Qt's default tab order follows creation order, so the buttons are created left to right. Each is
// 735 wide with a gap of 120 (1335 + 735 + 120 = 2190, 2190 + 735 + 120 = 3045), and the last one
// ends at 3780, inside the client width of 3915.
void frmSkinSel::CreateControls() {
    label1_ = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Kvo-Skin Selector      V1.0"),
                        TwipsRect(120, 120, 3675, 255));

    frame1_ = MakeFrame(this, QStringLiteral("Frame1"), QStringLiteral("可以使用的皮肤"),
                        TwipsRect(120, 480, 3675, 1935));
    list_ = new QListWidget(frame1_);
    list_->setObjectName(QStringLiteral("List"));
    // The list keeps the order in which SkinNames returns the names.
    list_->setSortingEnabled(false);
    list_->setGeometry(TwipsRect(120, 300, 3435, 1515));

    frame2_ = MakeFrame(this, QStringLiteral("Frame2"), QStringLiteral("查看缩略图"),
                        TwipsRect(120, 2520, 1695, 2055));
    label3_ = MakeLabel(frame2_, QStringLiteral("Label3"), QStringLiteral("该皮肤没有缩略图"),
                        TwipsRect(120, 1080, 1455, 255));
    label3_->setAlignment(Qt::AlignCenter);
    pic_ = new QLabel(frame2_);
    pic_->setObjectName(QStringLiteral("Pic"));
    pic_->setGeometry(TwipsRect(120, 360, 1455, 1455));
    // The thumbnail is stretched to the square area without keeping its aspect ratio.
    pic_->setScaledContents(true);
    // The picture stays hidden, behind the "no thumbnail" label, until List_Click loads a
    // thumbnail.
    pic_->hide();

    frame3_ = MakeFrame(this, QStringLiteral("Frame3"), QStringLiteral("皮肤信息"),
                        TwipsRect(1920, 2520, 1875, 2055));
    con_ = MakeLabel(frame3_, QStringLiteral("Con"), QStringLiteral("该皮肤没有可用信息"),
                     TwipsRect(120, 360, 1635, 1575));
    con_->setWordWrap(true);
    con_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    command3_ = MakeButton(this, QStringLiteral("Command3"), QStringLiteral("下载新皮肤"),
                           TwipsRect(120, 4800, 1095, 375));
    command4_ =
        MakeButton(this, QStringLiteral("Command4"), QStringLiteral("导入"), TwipsRect(1335, 4800, 735, 375));
    command2_ =
        MakeButton(this, QStringLiteral("Command2"), QStringLiteral("确定"), TwipsRect(2190, 4800, 735, 375));
    command1_ =
        MakeButton(this, QStringLiteral("Command1"), QStringLiteral("应用"), TwipsRect(3045, 4800, 735, 375));
}

// setCurrent changes the current folder of the whole process, so any relative path resolved later
// resolves against the Skin folder. If the folder cannot be entered or listed, both messages are
// shown and the selector unloads.
bool frmSkinSel::Form_Load() {
    list_->clear();
    const QString folder = skins::SkinFolderPath();
    // The Skin folder becomes the process's current folder, as the system's listing works there.
    std::optional<QStringList> files;
    if (QDir::setCurrent(folder))
        files = skins::ListNormalFiles(folder);
    if (!files) {
        list_->clear();
        MsgBox(QStringLiteral("没有找到皮肤目录!可能是您的程序文件夹下Skin目录被删除!请手动创建!"),
               MsgIcon::Information, MsgButtons::Ok, QStringLiteral("出现错误"), this);
        MsgBox(QStringLiteral("?*程序出现严重错误,即将关闭错误的会话!"), MsgIcon::Exclamation, MsgButtons::Ok,
               QStringLiteral("Error"), this);
        Unload();
        return false;
    }
    // SelectedSkin reads a name back from an item's text through NameFromItem, so ItemText must
    // produce text that NameFromItem can turn back into the same name.
    for (const QString& name : skins::SkinNames(*files))
        list_->addItem(skins::ItemText(name));
    return true;
}

// The thumbnail and the description are each looked up by the selected name, and each is used only
// when it is a normal file.
void frmSkinSel::List_Click() {
    const std::optional<QString> name = SelectedSkin();
    if (!name)
        return;

    const QString thumbnail = skins::ThumbnailPath(*name);
    if (skins::IsNormalFile(thumbnail)) {
        // A thumbnail that is no picture leaves the area as it was.
        if (const std::optional<QImage> picture = skins::LoadPicture(thumbnail);
            picture && !picture->isNull()) {
            pic_->show();
            label3_->hide();
            pic_->setPixmap(QPixmap::fromImage(*picture));
        }
    }

    const QString description = skins::DescriptionPath(*name);
    if (skins::IsNormalFile(description)) {
        // A description that cannot be read leaves the text as it was.
        if (const std::optional<QString> text = skins::ReadDescription(description))
            con_->setText(*text);
    }
}

// Apply loads the skin into the main window for this run only; nothing is written to the settings.
void frmSkinSel::Command1_Click() {
    if (LoadSelectedIntoMainWindow())
        MsgBox(QStringLiteral("已经成功更新皮肤"), MsgIcon::Information, MsgButtons::Ok,
               QStringLiteral("消息"), this);
}

// If the load fails, the settings stay as they were and the selector stays open. Otherwise the
// enable flag "1" and the picture path are saved, and then the selector unloads.
void frmSkinSel::Command2_Click() {
    const std::optional<QString> path = LoadSelectedIntoMainWindow();
    if (!path)
        return;
    settings::SaveSetting(SettingsApp, SkinSection, SkinEnableKey, QStringLiteral("1"));
    settings::SaveSetting(SettingsApp, SkinSection, SkinPictureKey, *path);
    MsgBox(QStringLiteral("已经成功更新皮肤"), MsgIcon::Information, MsgButtons::Ok, QStringLiteral("消息"),
           this);
    Unload();
}

void frmSkinSel::Command3_Click() {
    const QString address = skins::SkinPageUrl(Deployment::Load().skinDownloadHost);
    // An empty address and a failed open both show the same error message.
    if (address.isEmpty() || !ui::OpenWebAddress(address))
        MsgBox(QStringLiteral("无法打开皮肤下载页面!"), MsgIcon::Exclamation, MsgButtons::Ok,
               QStringLiteral("出现错误"), this);
}

void frmSkinSel::Command4_Click() {
    frmImport::ShowWindow();
}

// QListWidget's default single selection gives at most one selected item; the first one is taken.
std::optional<QString> frmSkinSel::SelectedSkin() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return skins::NameFromItem(selected.constFirst()->text());
}

// The checks run in this order. With no selection, the user is asked to choose a skin even when
// skins are switched off.
std::optional<QString> frmSkinSel::LoadSelectedIntoMainWindow() {
    const std::optional<QString> name = SelectedSkin();
    if (!name) {
        MsgBox(QStringLiteral("请先选择一个皮肤"), MsgIcon::Information, MsgButtons::Ok,
               QStringLiteral("提示信息"), this);
        return std::nullopt;
    }
    const QString path = skins::PicturePath(*name);
    if (!SkinEnabled) {
        MsgBox(QStringLiteral("对不起,您没有开启皮肤功能,请先在菜单开启皮肤功能!"), MsgIcon::Information,
               MsgButtons::Ok, QStringLiteral("提示信息"), this);
        return std::nullopt;
    }
    if (!mainSkin_ || !mainSkin_->LoadIntoImage1(path)) {
        MsgBox(QStringLiteral("加载皮肤失败!"), MsgIcon::Critical, MsgButtons::Ok, QStringLiteral("错误"),
               this);
        return std::nullopt;
    }
    return path;
}

// Forget comes first, so this window is not handed out again while it waits to be deleted.
// deleteLater is used because Unload runs inside this object's own handlers (Command2_Click,
// Form_Load).
void frmSkinSel::Unload() {
    Forget(this);
    hide();
    deleteLater();
}

} // namespace kvo
