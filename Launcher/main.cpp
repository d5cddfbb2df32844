/*
 * Creates the application, loads the Chinese translations, shows the launcher window and hands the
 * application over to RunProgram, which owns it from then on.
 */
#include "Launcher/frmLanucher.h"
#include "platform/ui/Process.h"
#include "platform/ui/Translations.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[]) {
    auto app = std::make_unique<QApplication>(argc, argv);
    kvo::ui::LoadChineseTranslations();
    auto* window = new kvo::launcher::frmLanucher; // lives as long as the process
    window->show();
    kvo::ui::RunProgram(std::move(app));
}
