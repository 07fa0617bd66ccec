#include "ProgramModule.h"

#include "CommandLine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace vesperon::qt {
namespace {

constexpr const char* kModuleName = "vesperon-program.so";
constexpr const char* kEntryName = "vesperon_program_main";
using Entry = int (*)(int, char**);

// The folder of this executable, as the kernel knows it.
std::string OwnFolder() {
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    const std::string own(path.data(), static_cast<std::size_t>(length));
    return own.substr(0, own.rfind('/'));
}

} // namespace

int RunProgram(int argc, char* argv[]) {
    const std::string folder = OwnFolder();
    std::string failure = std::string(kModuleName) + " was not found";
    // Beside the command in the build tree; where it is installed otherwise.
    const std::array<std::string, 2> candidates = {folder + "/" + kModuleName,
                                                   folder + "/" + VESPERON_MODULE_FROM_COMMAND + "/" + kModuleName};
    for (const std::string& candidate : candidates) {
        if (folder.empty() || access(candidate.c_str(), F_OK) != 0) continue;
        // The module's own calls are bound as they are first made: binding
        // them all at once cost some 3 % of the start-up's instructions, for
        // functions most runs never call (Qt's libraries bind themselves
        // at once either way, as they were built to).
        void* module = dlopen(candidate.c_str(), RTLD_LAZY | RTLD_GLOBAL);
        if (module == nullptr) {
            failure = dlerror();
            break;
        }
        // The module's one entry point, a C function by its documented name.
        const auto entry = reinterpret_cast<Entry>(dlsym(module, kEntryName));
        if (entry == nullptr) {
            failure = dlerror();
            break;
        }
        return entry(argc, argv);
    }
    std::fprintf(stderr, "The program could not be loaded: %s\n", failure.c_str());
    return cli::kExitUnreachable.value;
}

} // namespace vesperon::qt
