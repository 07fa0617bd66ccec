#include "CommandHelp.h"

#include "ProgramName.h"

namespace vesperon::cli {

std::string HelpText() {
    return "Usage:\n"
           "  vesperon [--shutdown | --restart] --in DURATION\n"
           "  vesperon [--shutdown | --restart] --at [DATE] TIME\n"
           "  vesperon [--shutdown | --restart] --after-exit PID|NAME [--in DURATION]\n"
           "  vesperon --cancel\n"
           "  vesperon --status\n"
           "  vesperon --show\n"
           "  vesperon --help | --version\n"
           "\n"
           "Options:\n"
           "  --shutdown        shut the computer down (the default)\n"
           "  --restart         restart the computer instead\n"
           "  --in DURATION     after DURATION: H:M:S (1:30:0), or with units h, m, s in that order (90s, 1h30m)\n"
           "  --at [DATE] TIME  at TIME (HH:MM or HH:MM:SS, 24-hour) on DATE (YYYY-MM-DD); no DATE: when TIME next comes\n"
           "  --after-exit PID|NAME\n"
           "                    first wait until process PID has ended, or until no process of yours\n"
           "                    named NAME is left; then --in DURATION (default 0:1:0). Ctrl-C stops\n"
           "                    the wait and arms nothing\n"
           "  --cancel          cancel the shutdown or restart that is armed\n"
           "  --status          say what is armed and when; exit code 1 when nothing is\n"
           "  --show            show the window\n"
           "  --help, /?        show this help\n"
           "  --version         show the program's version\n"
           "\n"
           "Exit codes: 0 done, 1 nothing armed (--status), 2 a usage error or a refused value,\n"
           "3 the running program could not be reached or started.\n";
}

std::string VersionText(std::string_view version) {
    return std::string(kProgramName) + " " + std::string(version);
}

} // namespace vesperon::cli
