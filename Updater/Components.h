#pragma once

#include <QList>
#include <QString>

namespace kvo::updater {

// The three components the wizard updates, in the order every list, download and install handles them.
struct Component {
    int kind;              // component number 1..3, the argument of frmStep3::Download
    int maskBit;           // its value in the update mask
    QString listText;      // its line in the download page's list
    QString remoteFile;    // on the update FTP server, in FtpUpdateFolder
    QString stagedFile;    // the download's name in UpdateFiles, and the staged copy's name
    QString installedFile; // its name in the install folder
};

// All three, in component order.
const QList<Component>& AllComponents();
// The components whose bit is set in the mask, in component order.
QList<Component> ComponentsIn(int mask);
// The component with this number, or nullptr.
const Component* ComponentOfKind(int kind);

} // namespace kvo::updater
