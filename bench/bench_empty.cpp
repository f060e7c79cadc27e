// Benchmark reference: an empty, white Qt window of the game's size, for start-up time and memory.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(656, 347);
    window.setPalette(QPalette(Qt::white));
    window.show();
    return QApplication::exec();
}
