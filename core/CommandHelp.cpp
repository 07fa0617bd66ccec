#include "CommandHelp.h"

#include "ProgramName.h"

namespace vesperon::cli {

std::string HelpText() {
    return "Usage:\n"
           "  vesperon [--shutdown | --restart] --in DURATION\n"
           "  vesperon [--shutdown | --restart] --at [DATE] TIME\n"
           "  vesperon [--shutdown | --restart] --after-exit PID|NAME [--in DURATION]\n"
           "  vesperon [--shutdown | --restart] --after-quiet network|cpu [--below LEVEL] [--for DURATION] [--in DURATION]\n"
           "  vesperon --cancel\n"
           "  vesperon --status\n"
           "  vesperon --postpone\n"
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
           "  --after-quiet network|cpu\n"
           "                    first wait until the network's traffic (received and sent, loopback\n"
           "                    left out) or the processors' load has stayed below LEVEL for\n"
           "                    DURATION, measured every 2 seconds; then --in DURATION (default\n"
           "                    0:1:0). Ctrl-C stops the wait and arms nothing\n"
           "  --below LEVEL     network: a rate in KiB/s or MiB/s (50k, 1.5m; default 50k);\n"
           "                    cpu: a share of all processors' time (10%, 2.5%; default 10%)\n"
           "  --for DURATION    how long it must stay below LEVEL: 0:0:10 to 24:0:0 (default 0:5:0)\n"
           "  --cancel          cancel the shutdown or restart that is armed\n"
           "  --status          say what is armed and when; exit code 1 when nothing is\n"
           "  --postpone        move the armed action 10 minutes later, as the warnings' Postpone\n"
           "                    does; exit code 1 when nothing is armed\n"
           "  --show            show the window\n"
           "  --help, /?        show this help\n"
           "  --version         show the program's version\n"
           "\n"
           "Exit codes: 0 done, 1 nothing armed (--status, --postpone), 2 a usage error or a refused\n"
           "value, 3 the running program could not be reached or started.\n";
}

std::string VersionText(std::string_view version) {
    return std::string(kProgramName) + " " + std::string(version);
}

} // namespace vesperon::cli
