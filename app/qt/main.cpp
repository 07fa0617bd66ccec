#include "Program.h"
#include "WindowPlatform.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Before Qt picks its platform, which it does as the application is made.
    vesperon::qt::ChooseWindowPlatform();
    QApplication application(argc, argv);
    vesperon::qt::ConfigureApplication(application);
    vesperon::qt::Program program;
    program.Start();
    return QApplication::exec();
}
