#pragma once

#include "platform/ui/SingleWindow.h"

#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kvo {

// The skin package window: the user names a ".skp" file, by the file-open dialog or by typing its path,
// and OK checks that the path ends in "skp". No package is opened or installed.
// One window at a time (ShowWindow, Instance: null when none is open).
class frmImport : public QWidget, public ui::SingleInstanceWindow<frmImport> {
    Q_OBJECT

public:
    frmImport();
    ~frmImport() override;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

private:
    QGroupBox* frame1_ = nullptr;
    QLabel* label1_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command3_ = nullptr;
    QPushButton* command2_ = nullptr;
};

// Whether a path passes the package check: its last three characters (the whole path when shorter) are
// exactly "skp", case-sensitively.
bool IsSkinPackagePath(const QString& path);

} // namespace kvo
