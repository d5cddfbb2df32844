/*
 * Holds the fixed table of the three updatable components and looks components up by update-mask
 * bit or by kind number.
 */
#include "Updater/Components.h"

#include "shared/FileNames.h"

namespace kvo::updater {

const QList<Component>& AllComponents() {
    // Built once, on the first call, so the references and pointers handed out stay valid.
    static const QList<Component> components{
        {1, 1, QStringLiteral("Vexlo字体转换工具 (主程序)"), MainExe, QStringLiteral("Upd_Main.exe"),
         MainExe},
        {2, 2, QStringLiteral("Vexlo字体转换工具 (数据库)"), DataDll, QStringLiteral("Upd_Data.dll"),
         DataDll},
        {3, 4, QStringLiteral("Vexlo字体转换工具 (更新程序)"), UpdaterExe, QStringLiteral("Upd_Updater.exe"),
         UpdaterExe},
    };
    return components;
}

QList<Component> ComponentsIn(int mask) {
    QList<Component> selected;
    for (const Component& c : AllComponents()) {
        // The bits are 1, 2 and 4: mask 5 selects the main program and the updater, and mask 7
        // selects all three.
        if (mask & c.maskBit)
            selected << c;
    }
    return selected;
}

const Component* ComponentOfKind(int kind) {
    for (const Component& c : AllComponents()) {
        if (c.kind == kind)
            return &c;
    }
    return nullptr;
}

} // namespace kvo::updater
