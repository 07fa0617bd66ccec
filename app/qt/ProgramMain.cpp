#include "Program.h"

#include <QApplication>

// The program itself, which the `vesperon` command loads only when it is
// to run it (ProgramModule.h): a command handed to a running program never
// loads Qt.
extern "C" __attribute__((visibility("default"))) int vesperon_program_main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    vesperon::qt::ConfigureApplication(application);
    vesperon::qt::Program program;
    program.Start();
    return QApplication::exec();
}
