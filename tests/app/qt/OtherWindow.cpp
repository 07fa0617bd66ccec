// Another program's window, for the end-to-end tests on Wayland: the window
// the user works in, a large plain one titled "Other program".
#include <QApplication>
#include <QPalette>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Other program"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::magenta);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    constexpr int kWidth = 1000;
    constexpr int kHeight = 800;
    window.resize(kWidth, kHeight);
    window.show();
    return QApplication::exec();
}
