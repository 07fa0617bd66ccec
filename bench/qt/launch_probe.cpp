// launch_probe WIDTH HEIGHT PROGRAM [ARGS...]
// Starts PROGRAM and waits until the X server maps a top-level window of
// WIDTH x HEIGHT; then lets the program settle for half a second, ends it
// with SIGTERM and prints one line:
//   startup_ms=<launch to map, ms> peak_rss_kb=<peak resident set, KiB>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUpAfter = std::chrono::seconds(20);
constexpr auto kSettle = std::chrono::milliseconds(500);

bool IsWanted(xcb_connection_t* x, xcb_window_t window, int width, int height) {
    const xcb_get_geometry_cookie_t cookie = xcb_get_geometry(x, window);
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(x, cookie, nullptr), &std::free);
    return geometry && geometry->width == width && geometry->height == height;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "launch_probe: no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr)); // the mask is in force

    const Clock::time_point launched = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[3], argv + 3);
        _exit(127);
    }

    double startupMs = -1;
    const int fd = xcb_get_file_descriptor(x);
    while (startupMs < 0 && Clock::now() - launched < kGiveUpAfter) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (startupMs < 0 && IsWanted(x, map->window, width, height)) {
                    startupMs = std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
                }
            }
            free(event);
        }
        if (startupMs >= 0) break;
        pollfd waiting{fd, POLLIN, 0};
        poll(&waiting, 1, 100);
        if (xcb_connection_has_error(x)) break;
    }

    usleep(static_cast<useconds_t>(std::chrono::microseconds(kSettle).count()));
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    xcb_disconnect(x);
    if (startupMs < 0) {
        std::fprintf(stderr, "launch_probe: no %dx%d window appeared\n", width, height);
        return 1;
    }
    std::printf("startup_ms=%.1f peak_rss_kb=%ld\n", startupMs, usage.ru_maxrss);
    return 0;
}
