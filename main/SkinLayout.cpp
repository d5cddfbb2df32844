/*
 * Switches the main window between two fixed layouts. It takes the numbers from SkinLayoutFor and
 * applies them to whichever of the image, panel, client-size callback and m8 are present. The tag
 * stored in m8's data records which layout is on. m8_Click reads that tag to toggle the layout and
 * saves the new state as "0" or "1". RestoreSkin reads the stored state and picture at start-up.
 */
#include "main/SkinLayout.h"

#include "main/SkinFolder.h"
#include "main/modCacher.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Twips.h"
#include "shared/FileNames.h"

#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace kvo {

SkinLayoutValues SkinLayoutFor(bool on) {
    if (on)
        return {true, 360, 360, 8745, 9555, 9465, 8025, SkinOnTag, true};
    return {false, 120, 120, 8055, 6705, 6615, 7335, QString(), false};
}

SkinRestore SkinRestoreFor(const QString& enableValue) {
    // Any other stored value, including an empty one, leaves the layout as it is.
    if (enableValue == QLatin1String("0"))
        return SkinRestore::LayoutOff;
    if (enableValue == QLatin1String("1"))
        return SkinRestore::LayoutOn;
    return SkinRestore::Nothing;
}

SkinLayout::SkinLayout(Parts parts, QObject* parent)
    : QObject(parent), image1_(parts.image1), panel_(parts.panel), m8_(parts.m8),
      setClientSizeTwips_(std::move(parts.setClientSizeTwips)) {}

void SkinLayout::ApplySkinLayout(bool on) {
    const SkinLayoutValues layout = SkinLayoutFor(on);
    if (image1_)
        image1_->setVisible(layout.imageVisible);
    if (panel_)
        panel_->move(ui::Px(layout.panelLeft), ui::Px(layout.panelTop));
    if (setClientSizeTwips_)
        setClientSizeTwips_(layout.clientWidth, layout.clientHeight);
    // The tag is what m8_Click later reads to decide which way to toggle.
    SetTag(layout.tag);
    SkinEnabled = layout.skinEnabled;
}

void SkinLayout::m8_Click() {
    const QString tag = Tag();
    // A tag that is neither "ckd" nor empty changes nothing and saves nothing.
    if (tag == SkinOnTag) {
        ApplySkinLayout(false);
        settings::SaveSetting(SettingsApp, SkinSection, SkinEnableKey, QStringLiteral("0"));
    } else if (tag.isEmpty()) {
        ApplySkinLayout(true);
        settings::SaveSetting(SettingsApp, SkinSection, SkinEnableKey, QStringLiteral("1"));
    }
}

void SkinLayout::RestoreSkin() {
    switch (SkinRestoreFor(settings::GetSetting(SettingsApp, SkinSection, SkinEnableKey))) {
    case SkinRestore::LayoutOff:
        ApplySkinLayout(false);
        break;
    case SkinRestore::LayoutOn:
        ApplySkinLayout(true);
        // A stored picture that is gone, is no regular file (a pipe would never answer) or is no picture
        // leaves an empty background: the layout is already on, and a start-up is no time for a message
        // about a skin.
        if (!LoadIntoImage1(settings::GetSetting(SettingsApp, SkinSection, SkinPictureKey)))
            ShowPicture(QImage());
        break;
    case SkinRestore::Nothing:
        break;
    }
}

bool SkinLayout::LoadIntoImage1(const QString& path) {
    const std::optional<QImage> picture = skins::LoadPicture(path);
    // On failure the shown picture stays as it is, and each caller decides whether to clear it.
    if (!picture)
        return false;
    ShowPicture(*picture);
    return true;
}

QString SkinLayout::Tag() const {
    // Without m8 the tag reads as empty, so m8_Click would treat the layout as off.
    return m8_ ? m8_->data().toString() : QString();
}

void SkinLayout::SetTag(const QString& tag) {
    if (m8_)
        m8_->setData(tag);
}

void SkinLayout::ShowPicture(const QImage& picture) {
    if (!image1_)
        return;
    // A null image, such as the one an empty path gives, clears the label instead of showing an
    // empty pixmap.
    if (picture.isNull())
        image1_->clear();
    else
        image1_->setPixmap(QPixmap::fromImage(picture));
}

} // namespace kvo
