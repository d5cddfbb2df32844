#include "Updater/Pages.h"
#include "Updater/UpdateInstaller.h"
#include "Updater/frmStep1.h"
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
    // An install stopped between writing a new program beside the old one and its rename left that
    // copy behind; it is of no use to this run.
    kvo::updater::UpdateInstaller(kvo::ui::InstallFolder(), QString()).RemoveInterruptedInstall();
    kvo::updater::Step1().show();
    kvo::ui::RunProgram(std::move(app));
}
