#include "CommandService.h"
#include "Program.h"
#include "WindowPlatform.h"

#include <QApplication>

#include <optional>

// The program itself, which the `vesperon` command loads only when it is
// to run it (ProgramModule.h): a command handed to a running program never
// loads Qt.
extern "C" __attribute__((visibility("default"))) int vesperon_program_main(int argc, char* argv[]) {
    // Before Qt picks its platform, which it does as the application is made.
    vesperon::qt::ChooseWindowPlatform();
    QApplication application(argc, argv);
    // Made after the service of requests and ended after it: the service
    // never outlives the window it serves.
    std::optional<vesperon::qt::Program> program;
    // One program per desktop session: a start that finds the name held
    // (a second start, or one that lost the race for it) shows that
    // program's window instead of making its own.
    vesperon::qt::CommandService commands(QDBusConnection::sessionBus());
    if (commands.ClaimName() == vesperon::qt::CommandService::Claim::HeldByAnother) {
        return vesperon::qt::ShowHeldProgram(QDBusConnection::sessionBus());
    }
    vesperon::qt::ConfigureApplication(application);
    program.emplace();
    commands.Serve(program->Form());
    program->Start();
    return QApplication::exec();
}
