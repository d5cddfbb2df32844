#include "main/AdBrowser.h"
#include "main/frmMain.h"
#include "main/modADisplay.h"
#include "platform/ui/Process.h"
#include "platform/ui/Translations.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[]) {
    // The advertisement gate's draw comes first: the web engine must be prepared before the application
    // exists, and only a start that shows the advertisement window pays for it. The start-up's gate
    // (frmMain::Form_Load, step 3) answers with this draw.
    if (kvo::DrawAtProgramStart())
        kvo::PrepareWebEngine();
    auto app = std::make_unique<QApplication>(argc, argv);
    kvo::ui::LoadChineseTranslations();
    // Main ends through frmMain (closing it, the exit item, the update wizard), never by a last window
    // closing on its own, such as the advertisement window while the main window is still hidden.
    app->setQuitOnLastWindowClosed(false);
    kvo::frmMain::Start(); // lives as long as the process
    kvo::ui::RunProgram(std::move(app));
}
