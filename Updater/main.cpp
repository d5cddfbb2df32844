#include "Updater/Pages.h"
#include "platform/ui/Process.h"
#include "platform/ui/Translations.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[]) {
    auto app = std::make_unique<QApplication>(argc, argv);
    kvo::ui::LoadChineseTranslations();
    // The wizard ends by its own ways out (and a page's close box), never because its last visible
    // page was hidden for the next one.
    app->setQuitOnLastWindowClosed(false);
    kvo::updater::StartWizard();
    kvo::ui::RunProgram(std::move(app));
}
