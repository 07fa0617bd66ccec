#include "CommandReceiver.h"
#include "Program.h"
#include "WindowPlatform.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace {
// How often, and how far apart, a start asks again for a name held by a
// program that is ending.
constexpr int kClaimAttempts = 20;
constexpr std::chrono::milliseconds kClaimRetry{100};
} // namespace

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
    // program's window instead of showing its own. The name is asked for
    // first and its answer read once the window is built, just before it
    // is shown: the bus answers while the controls are made.
    // A program that is ending still holds the name for a moment: this
    // start waits for it to let go, and becomes the program then.
    vesperon::qt::CommandReceiver commands(QDBusConnection::sessionBus());
    commands.AskForName();
    vesperon::qt::ConfigureApplication(application);
    program.emplace();
    for (int attempt = 1; commands.ClaimName() == vesperon::qt::CommandReceiver::Claim::HeldByAnother; ++attempt) {
        const std::optional<int> shown = vesperon::qt::ShowHeldProgram(QDBusConnection::sessionBus());
        if (shown) return *shown;
        if (attempt == kClaimAttempts) {
            std::fprintf(stderr, "The running program is ending and has not let go of its name\n");
            return vesperon::cli::kExitUnreachable.value;
        }
        std::this_thread::sleep_for(kClaimRetry);
    }
    commands.Serve(program->Form());
    program->Start();
    return QApplication::exec();
}
