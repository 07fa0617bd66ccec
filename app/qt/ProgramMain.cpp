#include "CommandService.h"
#include "Program.h"

#include <QApplication>

// The program itself, which the `vesperon` command loads only when it is
// to run it (ProgramModule.h): a command handed to a running program never
// loads Qt.
extern "C" __attribute__((visibility("default"))) int vesperon_program_main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    vesperon::qt::ConfigureApplication(application);
    vesperon::qt::Program program;
    // One program per desktop session: a start that loses the name to one
    // starting at the same moment shows that one instead.
    vesperon::qt::CommandService commands(program.Form(), QDBusConnection::sessionBus());
    if (commands.ClaimName() == vesperon::qt::CommandService::Claim::HeldByAnother) {
        return vesperon::qt::ShowHeldProgram(QDBusConnection::sessionBus());
    }
    program.Start();
    return QApplication::exec();
}
