#include "ProgramModule.h"

int main(int argc, char* argv[]) {
    return vesperon::qt::RunProgram(argc, argv);
}
