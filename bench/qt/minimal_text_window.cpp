// The smallest Qt 6 Widgets window that draws text: one label in the
// program's font. A second yardstick, for the part of start-up and memory
// that any window with text pays (font configuration, shaping, rendering).
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vesperon"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    window.setFont(font);
    QLabel label(QStringLiteral("Vesperon 2"), &window);
    label.move(8, 8);
    window.resize(513, 357);
    window.move(0, 0);
    window.show();
    return QApplication::exec();
}
