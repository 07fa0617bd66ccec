// The smallest Qt 6 Widgets program with a window of the same title, size
// and place as Vesperon's: what start-up and memory are compared against.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vesperon"));
    window.resize(513, 357);
    window.move(0, 0);
    window.show();
    return QApplication::exec();
}
