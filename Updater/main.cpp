#include "Updater/Pages.h"
#include "Updater/frmStep1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The wizard ends by its own ways out (and a page's close box), never because its last visible
    // page was hidden for the next one.
    app.setQuitOnLastWindowClosed(false);
    kvo::updater::Step1().show();
    return app.exec();
}
