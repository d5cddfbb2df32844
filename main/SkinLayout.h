#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QLabel;
class QWidget;

namespace kvo {

// The tag of the skin menu item m8 while the skin layout is on; it is empty while it is off.
inline const QString SkinOnTag = QStringLiteral("ckd");

// Settings of the skin function: application "kvo", section "skin".
inline const QString SkinSection = QStringLiteral("skin");
inline const QString SkinEnableKey = QStringLiteral("enable");
inline const QString SkinPictureKey = QStringLiteral("skinpic");

// One of the main window's two layouts. Sizes in twips; the client area is the window below its menu
// bar, the outer size adds the designed frame, title bar and menu bar (90 wide, 720 high).
struct SkinLayoutValues {
    bool imageVisible;
    int panelLeft;
    int panelTop;
    int outerHeight;
    int outerWidth;
    int clientWidth;
    int clientHeight;
    QString tag;
    bool skinEnabled;
};

// The skin layout (on) or the plain layout (off).
SkinLayoutValues SkinLayoutFor(bool on);

// What the start-up restore does with the stored kvo/skin/enable: only exactly "0" and "1" count.
enum class SkinRestore { Nothing, LayoutOff, LayoutOn };
SkinRestore SkinRestoreFor(const QString& enableValue);

// Switches the main window between its skin layout and its plain layout, toggles it from the menu
// item m8, restores it at start-up, and replaces the background picture Image1.
class SkinLayout : public QObject {
    Q_OBJECT

public:
    struct Parts {
        QLabel* image1 = nullptr;
        QWidget* panel = nullptr;
        QAction* m8 = nullptr;
        std::function<void(int widthTwips, int heightTwips)> setClientSizeTwips;
    };

    explicit SkinLayout(Parts parts, QObject* parent = nullptr);

    void ApplySkinLayout(bool on);
    void m8_Click();
    void RestoreSkin();

    // Replaces Image1's picture with the picture of a file. False, and the picture unchanged, when the
    // file is missing or no picture. An empty path gives an empty picture.
    bool LoadIntoImage1(const QString& path);

    // The tag of m8: "ckd" while the skin layout is on, empty while it is off.
    QString Tag() const;

private:
    void SetTag(const QString& tag);
    void ShowPicture(const QImage& picture);

    QPointer<QLabel> image1_;
    QPointer<QWidget> panel_;
    QPointer<QAction> m8_;
    std::function<void(int, int)> setClientSizeTwips_;
};

} // namespace kvo
