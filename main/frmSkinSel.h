#pragma once

#include "platform/ui/SingleWindow.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace kvo {

class SkinLayout;

// The skin selector: lists the skins of the folder Skin, shows a skin's thumbnail and description,
// applies a skin to the main window for this run (Apply) or for good (OK), opens the skin download page
// and the skin package window. One selector at a time (Instance: the open one, or null).
class frmSkinSel : public QWidget, public ui::SingleInstanceWindow<frmSkinSel> {
    Q_OBJECT

public:
    // Shows the one selector: an open one is brought up again; otherwise a new one is created and loaded.
    // Returns the selector, or null when its load failed and it closed.
    static frmSkinSel* ShowWindow(SkinLayout* mainSkin);

    explicit frmSkinSel(SkinLayout* mainSkin);
    ~frmSkinSel() override;

    // Lists the skins; false when the folder Skin cannot be listed, after which the selector has closed.
    bool Form_Load();
    void List_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

private:
    void CreateControls();
    std::optional<QString> SelectedSkin() const;
    // Steps shared by Apply and OK: the picture path when the selected skin is now in Image1.
    std::optional<QString> LoadSelectedIntoMainWindow();
    void Unload();

    QPointer<SkinLayout> mainSkin_;

    QLabel* label1_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    QListWidget* list_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* pic_ = nullptr;
    QGroupBox* frame3_ = nullptr;
    QLabel* con_ = nullptr;
    QPushButton* command3_ = nullptr;
    QPushButton* command4_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* command1_ = nullptr;
};

} // namespace kvo
