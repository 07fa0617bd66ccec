#include "CommandStart.h"
#include "ProgramModule.h"

int main(int argc, char* argv[]) {
    // Without arguments, the program (which finds a running one itself).
    // A command is answered before there is any window or display, and
    // without Qt.
    if (argc > 1) return vesperon::qt::AnswerCommand(argc, argv);
    return vesperon::qt::RunProgram(argc, argv);
}
