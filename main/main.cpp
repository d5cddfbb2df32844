#include "main/frmADs.h"
#include "main/frmMain.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[]) {
    kvo::PrepareWebEngine();
    QApplication app(argc, argv);
    // Main ends through frmMain (closing it, the exit item, the update wizard), never by a last window
    // closing on its own, such as the advertisement window while the main window is still hidden.
    app.setQuitOnLastWindowClosed(false);
    std::unique_ptr<kvo::frmMain> window(kvo::frmMain::Start());
    return app.exec();
}
