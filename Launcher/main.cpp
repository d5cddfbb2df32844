#include "Launcher/frmLanucher.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    kvo::launcher::frmLanucher window;
    window.show();
    return app.exec();
}
