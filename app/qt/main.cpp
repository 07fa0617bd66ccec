#include "Program.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    vesperon::qt::ConfigureApplication(application);
    vesperon::qt::Program program;
    program.Start();
    return QApplication::exec();
}
