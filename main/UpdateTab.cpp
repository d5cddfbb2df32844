/*
 * Builds tab 4's frames, labels and update button from twip design constants and runs Main's side
 * of the online update check. Both paths fetch the main and data version pages through the tab's
 * own Inet object. On the first tab change, Panel_Click calls ShowUpdateStatus, which turns the
 * pages into label texts through ReadUpdateStatus. At start-up, StartupUpdateCheck reduces the
 * pages to a numeric code through CheckForUpdates. Either path can end in StartUpdaterAndEnd,
 * which ends Main only after the updater has started.
 */
#include "main/UpdateTab.h"

#include "main/PanelLayout.h"
#include "main/modVerConfig.h"
#include "platform/inet/Inet.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Process.h"
#include "platform/ui/Twips.h"
#include "shared/Deployment.h"
#include "shared/FileNames.h"
#include "shared/VersionPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <limits>

namespace kvo {
namespace {

// Shared by both server-version labels: whichever page fails first gets this text.
const QString PageErrorText = QStringLiteral("出现错误,无法连接更新服务器!");
const QString NoUpdateCaption = QStringLiteral("不需要更新");
// Replaces NoUpdateCaption on Command129 once ShowUpdateStatus finds a newer component.
const QString UpdateNowCaption = QStringLiteral("马上更新");

// Tab 4's design, in twips: frames measured from the tab control's corner, their controls from the
// frame's corner. The frames stand top to bottom; each caption label sits left of its value label.
constexpr int FrameLeft = 240;
// The row and column numbers fit together. Row r starts at 360 + 360·r, so row 1 is at 720, and
// the 255-twip label height leaves a 105-twip gap. The value column starts at 240 + 1335 + 105 =
// 1680. It ends at 1680 + 3975 = 5655, which leaves 240 twips to the frame's right edge, matching
// the left margin.
constexpr int FrameWidth = 5895;
constexpr int CaptionLeft = 240;
constexpr int CaptionWidth = 1335;
constexpr int ValueLeft = 1680;
constexpr int ValueWidth = 3975;
constexpr int LabelHeight = 255;
constexpr int FirstRow = 360;
constexpr int RowStep = 360;

struct FrameDesign {
    int top;
    int height;
};
// Each frame starts 165 twips below the one above. Frame9 ends at 600 + 1095 = 1695 and Frame10
// starts at 1860. Frame12 is taller because it holds three rows, the last ending at 1080 + 255 =
// 1335.
constexpr FrameDesign Frame9Design{600, 1095};
constexpr FrameDesign Frame10Design{1860, 1095};
constexpr FrameDesign Frame12Design{3120, 1455};
constexpr FrameDesign Frame11Design{4740, 1695};
// Left 1680 lines the button up with the value column; top 960 keeps it below row 0's label.
constexpr QRect Command129Design{1680, 960, 2175, 495}; // left, top, width, height in Frame11

// Any value other than the three newer-component flags, NothingNewer included, falls to the
// no-update verdict.
QString VerdictText(int flags) {
    switch (flags) {
    case MainNewer:
        return QStringLiteral("需要更新主程序");
    case DataNewer:
        return QStringLiteral("需要更新数据库");
    case MainAndDataNewer:
        return QStringLiteral("需要更新主程序及数据库");
    default:
        return QStringLiteral("不需要更新");
    }
}

// StartupUpdateCheck filters out the page error and NothingNewer before calling this, so the
// default case serves the result where both components are newer.
QString StartupUpdateMessage(int resultCode) {
    switch (resultCode) {
    case MainNewer:
        return QStringLiteral("您的\"Vexlo字体转换工具\"的 主程序 需要更新,请按确定继续!");
    case DataNewer:
        return QStringLiteral("您的\"Vexlo字体转换工具\"的 数据库 需要更新,请按确定继续!");
    default:
        return QStringLiteral("您的\"Vexlo字体转换工具\"的 主程序&数据库 需要更新,请按确定继续!");
    }
}

// Frames are placed with PanelRect, while the labels inside them use ui::TwipsRect relative to the
// frame.
QGroupBox* AddFrame(QWidget* page, const char* name, const QString& caption, FrameDesign design) {
    auto* frame = new QGroupBox(caption, page);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setGeometry(PanelRect(FrameLeft, design.top, FrameWidth, design.height));
    return frame;
}

// The row number alone sets the top, e.g. row 2 gives 360 + 2·360 = 1080 twips.
QLabel* AddLabel(QGroupBox* frame, const char* name, const QString& text, int left, int width, int row) {
    auto* label = new QLabel(text, frame);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText); // server texts are shown as they are, never as markup
    label->setGeometry(ui::TwipsRect(left, FirstRow + row * RowStep, width, LabelHeight));
    return label;
}

struct FetchedPages {
    QString main;
    QString data;
};

// Both pages are fetched, in this order, before either is read.
FetchedPages FetchMainAndDataPages(inet::Inet& net) {
    // Loaded once, so both pages are fetched with the same deployment settings.
    const Deployment deployment = Deployment::Load();
    FetchedPages pages;
    pages.main = PageText(FetchVersionPage(net, deployment, VerMainPage));
    pages.data = PageText(FetchVersionPage(net, deployment, VerDataPage));
    return pages;
}

} // namespace

// A failed main page sets only label10, and a failed data page sets only label11. All other fields
// stay empty, so their labels keep the placeholders set in CreateControls. The update button stays
// disabled in both cases. The main version is shown through DisplayVersion and the data version as
// its number.
UpdateStatusTexts ReadUpdateStatus(const QString& mainPage, const QString& dataPage, int mainVersion,
                                   int dataVersion) {
    UpdateStatusTexts texts;
    if (!IsReadableForMain(mainPage)) {
        texts.label10 = PageErrorText;
        return texts;
    }
    if (!IsReadableForMain(dataPage)) {
        texts.label11 = PageErrorText;
        return texts;
    }
    texts.label10 = QStringLiteral("Ver.") + DisplayVersion(mainPage) + QStringLiteral(" 版");
    texts.label11 =
        QStringLiteral("Ver.") + QString::number(*ServerVersionNumber(dataPage)) + QStringLiteral(" 版");
    const int flags = NewerComponentFlags(mainPage, dataPage, mainVersion, dataVersion);
    texts.label13 = VerdictText(flags);
    // Any newer component, alone or both, enables the button; the verdict text names which.
    texts.updateEnabled = flags != NothingNewer;
    return texts;
}

// Parented to the tab page, and Inet is parented to this object, so both are destroyed with the
// page.
UpdateTab::UpdateTab(QWidget* page) : QObject(page) {
    setObjectName(QStringLiteral("UpdateTab"));
    // The transfer control has no window of its own; it lives with the tab.
    net_ = new inet::Inet(this);
    net_->setObjectName(QStringLiteral("Net"));
    // The controls must exist before command129_ is connected below.
    CreateControls(page);
    connect(command129_, &QPushButton::clicked, this, &UpdateTab::Command129_Click);
}

UpdateTab::~UpdateTab() = default;

void UpdateTab::CreateControls(QWidget* page) {
    frame9_ = AddFrame(page, "Frame9", QStringLiteral("您的软件版本"), Frame9Design);
    label2_ = AddLabel(frame9_, "Label2", QStringLiteral("主程序版本:"), CaptionLeft, CaptionWidth, 0);
    label4_ = AddLabel(frame9_, "Label4", QStringLiteral("Ver.1.5BETA  版(1)"), ValueLeft, ValueWidth, 0);
    label3_ = AddLabel(frame9_, "Label3", QStringLiteral("字库版本  :"), CaptionLeft, CaptionWidth, 1);
    // Label4 and Label5 are fixed at creation; only the server labels and the verdict change
    // later.
    label5_ = AddLabel(frame9_, "Label5", QStringLiteral("Ver.1 版"), ValueLeft, ValueWidth, 1);

    frame10_ = AddFrame(page, "Frame10", QStringLiteral("线上更新服务器版本"), Frame10Design);
    label8_ = AddLabel(frame10_, "Label8", QStringLiteral("主程序版本:"), CaptionLeft, CaptionWidth, 0);
    label10_ = AddLabel(frame10_, "Label10", QStringLiteral("正在获取中"), ValueLeft, ValueWidth, 0);
    label9_ = AddLabel(frame10_, "Label9", QStringLiteral("字库版本  :"), CaptionLeft, CaptionWidth, 1);
    label11_ = AddLabel(frame10_, "Label11", QStringLiteral("正在获取中"), ValueLeft, ValueWidth, 1);

    frame12_ = AddFrame(page, "Frame12", QStringLiteral("程序完整性检查"), Frame12Design);
    const QString integrityTexts[] = {QStringLiteral("主程序:正常"), QStringLiteral("线上更新程序:正常"),
                                      QStringLiteral("字库  :正常")};
    // The three labels share the objectName "Label14" and are told apart only by their "Index"
    // property.
    for (int index = 0; index < 3; ++index) {
        label14_[index] = AddLabel(frame12_, "Label14", integrityTexts[index], CaptionLeft,
                                   CaptionWidth + ValueWidth, index);
        label14_[index]->setProperty("Index", index);
    }

    frame11_ = AddFrame(page, "Frame11", QStringLiteral("查询结果"), Frame11Design);
    label12_ = AddLabel(frame11_, "Label12", QStringLiteral("是否需要更新:"), CaptionLeft, CaptionWidth, 0);
    label13_ = AddLabel(frame11_, "Label13", QStringLiteral("正在查询中"), ValueLeft, ValueWidth, 0);
    command129_ = new QPushButton(NoUpdateCaption, frame11_);
    command129_->setObjectName(QStringLiteral("Command129"));
    command129_->setGeometry(ui::TwipsRect(Command129Design.x(), Command129Design.y(),
                                           Command129Design.width(), Command129Design.height()));
    // Only ShowUpdateStatus enables it, and nothing disables it again.
    command129_->setEnabled(false);
}

qint16 UpdateTab::CheckForUpdates() {
    const FetchedPages pages = FetchMainAndDataPages(*net_);
    // Every code listed in the header, 0 to 3 or 999, fits in qint16.
    return static_cast<qint16>(CheckResultCode(pages.main, pages.data, MainVersion, DataVersion));
}

bool UpdateTab::StartupUpdateCheck() {
    const qint16 result = CheckForUpdates();
    // After an error or with nothing newer, it returns false so the caller goes on starting
    // normally.
    if (result == VersionPageError) {
        ui::MsgBox(QStringLiteral("更新检测错误,Err470"), ui::MsgIcon::Exclamation, ui::MsgButtons::Ok,
                   QStringLiteral("出现错误"));
        return false;
    }
    if (result == NothingNewer)
        return false;
    ui::MsgBox(StartupUpdateMessage(result), ui::MsgIcon::Information, ui::MsgButtons::Ok,
               QStringLiteral("更新提示"));
    // The result is false when the updater could not start, so Main keeps running instead of
    // ending.
    return StartUpdaterAndEnd();
}

// Sets only the labels that received a value. If a page fails, the other labels keep their
// placeholders and the button stays as it was.
void UpdateTab::ShowUpdateStatus() {
    const FetchedPages pages = FetchMainAndDataPages(*net_);
    const UpdateStatusTexts texts = ReadUpdateStatus(pages.main, pages.data, MainVersion, DataVersion);
    if (texts.label10)
        label10_->setText(*texts.label10);
    if (texts.label11)
        label11_->setText(*texts.label11);
    if (texts.label13)
        label13_->setText(*texts.label13);
    if (texts.updateEnabled) {
        command129_->setEnabled(true);
        command129_->setText(UpdateNowCaption);
    }
}

// The first call raises the count to 1 and fetches. The second call makes it 2 and does nothing.
// The count saturates at 32767 instead of wrapping to a negative number that could equal 1 again.
void UpdateTab::Panel_Click(int previousTab) {
    Q_UNUSED(previousTab);
    // Only the first change matters; the counter stops at its top instead of overflowing.
    if (tabClickCount_ < std::numeric_limits<qint16>::max())
        ++tabClickCount_;
    if (tabClickCount_ == 1)
        ShowUpdateStatus();
}

void UpdateTab::Command129_Click() {
    const ui::MsgResult answer =
        ui::MsgBox(QStringLiteral("更新程序需要关闭您目前运行的\"Vexlo文字转换工具\",同意吗?"),
                   ui::MsgIcon::None, ui::MsgButtons::OkCancel, QStringLiteral("提示信息"));
    // Cancel does nothing. StartUpdaterAndEnd's result is dropped because it has already told the
    // user about a failure.
    if (answer == ui::MsgResult::Ok)
        StartUpdaterAndEnd();
}

bool UpdateTab::StartUpdaterAndEnd() {
    const QString updater = ui::InstallPath(UpdaterExe);
    if (!ui::StartProgram(updater)) {
        // Ending now would leave the user with neither the converter nor the update.
        ui::MsgBox(QStringLiteral("无法启动更新程序Updater.exe,请确认它在本软件的安装文件夹中."),
                   ui::MsgIcon::Exclamation, ui::MsgButtons::Ok, QStringLiteral("出现错误"));
        return false;
    }
    // Reached only after the updater process has started.
    ui::EndProgram();
    return true;
}

} // namespace kvo
