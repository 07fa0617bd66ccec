#include "CommandStart.h"
#include "ProgramModule.h"

int main(int argc, char* argv[]) {
    // A command, or a start while the program runs in this session, is
    // answered before there is any window or display, and without Qt.
    if (const std::optional<int> answered = vesperon::qt::AnswerStart(argc, argv)) return *answered;
    return vesperon::qt::RunProgram(argc, argv);
}
