#include "main/frmADs.h"
#include "main/frmMain.h"
#include "platform/ui/Process.h"
#include "platform/ui/Translations.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[]) {
    kvo::PrepareWebEngine();
    auto app = std::make_unique<QApplication>(argc, argv);
    kvo::ui::LoadChineseTranslations();
    // Main ends through frmMain (closing it, the exit item, the update wizard), never by a last window
    // closing on its own, such as the advertisement window while the main window is still hidden.
    app->setQuitOnLastWindowClosed(false);
    kvo::frmMain::Start(); // lives as long as the process
    kvo::ui::RunProgram(std::move(app));
}
