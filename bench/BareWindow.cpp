// The start-up benchmark's yardstick: a bare Qt window with the converter's title and the size given on
// the command line (width height, in pixels), and nothing else.
#include <QApplication>
#include <QStringList>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vexlo文字转换工具 1.5Beta"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3)
        window.setFixedSize(arguments.at(1).toInt(), arguments.at(2).toInt());
    window.show();
    return app.exec();
}
