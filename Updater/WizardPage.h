#pragma once

#include <QWidget>

class QFrame;
class QLabel;

namespace kvo::updater {

// The frame every page of the wizard shares: caption, fixed size, icon, the side picture Image1, the
// bold title Label1 and the separator Line1. Closing a page with its close box ends the wizard, so no
// process stays behind with only hidden pages.
class WizardPage : public QWidget {
    Q_OBJECT
public:
    WizardPage(const QString& pageName, const QString& title);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // Adds a label at a place given in twips.
    QLabel* AddLabel(const QString& name, const QString& text, int left, int top, int width, int height);

    QLabel* Image1;
    QLabel* Label1;
    QFrame* Line1;
};

// Where the pages put their buttons and the line above them, in twips.
namespace frame {
constexpr int ContentLeft = 2100;
constexpr int ContentWidth = 4980;
constexpr int LineTop = 4440;
constexpr int ButtonLeft = 5760;
constexpr int ButtonTop = 4620;
constexpr int ButtonWidth = 1215;
constexpr int ButtonHeight = 375;
} // namespace frame

} // namespace kvo::updater
