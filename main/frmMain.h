#pragma once

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;

namespace kvo {

class SSTab;
class UpdateTab;
class SkinLayout;
class LookAlikeTab;
class SoftKeyboard;
class ScriptTab;
class DecorationTab;

// The converter's main window and start-up window: the background picture Image1, the five-tab control
// Panel and the menu bar. Each tab's controls and handlers live in their own class; this window composes
// them and runs the start-up sequence (Form_Load) and the end (Form_Unload).
class frmMain : public QMainWindow {
    Q_OBJECT

public:
    // Creates the main window, runs Form_Load and shows the window, unless the load hid it (the
    // advertisement window shows it later) or ended Main. main.cpp and the tests start Main this way.
    static frmMain* Start();

    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The window's parts, for the feature code that places controls on them or changes them.
    QLabel* Image1() const { return image1_; }
    SSTab* Panel() const { return panel_; }
    QWidget* TabPage(int tab) const;

    QMenu* i0() const { return i0_; }
    QMenu* i2() const { return i2_; }
    QMenu* i1() const { return i1_; }
    QAction* m0() const { return m0_; }
    QAction* m1() const { return m1_; }
    QAction* m2() const { return m2_; }
    QAction* mQQ() const { return mQQ_; }
    QAction* spt0() const { return spt0_; }
    QAction* m3() const { return m3_; }
    QAction* m7() const { return m7_; }
    QAction* m8() const { return m8_; }
    QAction* m9() const { return m9_; }
    QAction* m4() const { return m4_; }
    QAction* m5() const { return m5_; }
    QAction* m6() const { return m6_; }

    // Tab 4's controls and Main's side of the online update.
    UpdateTab* Updates() const { return updateTab_; }

    // The skin layout of the window and its background picture (m8, the start-up restore, the selector).
    SkinLayout* Skin() const { return skin_; }

    // Tabs 0 to 3: the look-alike conversion with the soft keyboard, the two script conversions and the
    // decoration templates.
    LookAlikeTab* LookAlike() const { return lookAlike_; }
    SoftKeyboard* Keyboard() const { return keyboard_; }
    ScriptTab* SimplifiedToTraditional() const { return simplifiedToTraditional_; }
    ScriptTab* TraditionalToSimplified() const { return traditionalToSimplified_; }
    DecorationTab* Decoration() const { return decoration_; }

    // The client area below the menu bar, in twips; the window's size follows it and stays fixed.
    void SetClientSizeTwips(int width, int height);
    QSize ClientSizeTwips() const;

    void Form_Load();
    void Form_Unload();

    // Set by the start-up steps: the advertisement gate keeps the window hidden, the update check ends Main.
    bool HiddenByLoad() const { return hiddenByLoad_; }
    bool EndedByLoad() const { return endedByLoad_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    void CreateTabs();
    void m0_Click();
    void m1_Click();
    void m2_Click();
    void m3_Click();
    void m7_Click();
    void m9_Click();

    QWidget* client_ = nullptr;
    QLabel* image1_ = nullptr;
    SSTab* panel_ = nullptr;
    UpdateTab* updateTab_ = nullptr;
    SkinLayout* skin_ = nullptr;
    LookAlikeTab* lookAlike_ = nullptr;
    SoftKeyboard* keyboard_ = nullptr;
    ScriptTab* simplifiedToTraditional_ = nullptr;
    ScriptTab* traditionalToSimplified_ = nullptr;
    DecorationTab* decoration_ = nullptr;

    QMenu* i0_ = nullptr;
    QMenu* i2_ = nullptr;
    QMenu* i1_ = nullptr;
    QAction* m0_ = nullptr;
    QAction* m1_ = nullptr;
    QAction* m2_ = nullptr;
    QAction* mQQ_ = nullptr;
    QAction* spt0_ = nullptr;
    QAction* m3_ = nullptr;
    QAction* m7_ = nullptr;
    QAction* m8_ = nullptr;
    QAction* m9_ = nullptr;
    QAction* m4_ = nullptr;
    QAction* m5_ = nullptr;
    QAction* m6_ = nullptr;

    bool hiddenByLoad_ = false;
    bool endedByLoad_ = false;
};

} // namespace kvo
