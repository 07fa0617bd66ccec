// launch_probe WIDTH HEIGHT PROGRAM [ARGS...]
// launch_probe --title TITLE PROGRAM [ARGS...]
// Starts PROGRAM and waits until the X server maps a top-level window of
// WIDTH x HEIGHT (or one named TITLE: Wine's windows are sized by its own
// frame); then lets the program settle for half a second, ends it
// with SIGTERM (with --close first: asks the window to close, as its
// title bar would, which a Wine program needs to end cleanly) and prints
// one line:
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
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUpAfter = std::chrono::seconds(20);
constexpr auto kSettle = std::chrono::milliseconds(500);

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(x, cookie, nullptr),
                                                                        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// What the window manager sends when the title bar's close button is pressed.
void AskToClose(xcb_connection_t* x, xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(x, "WM_PROTOCOLS");
    message.data.data32[0] = Atom(x, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(x);
}

bool IsNamed(xcb_connection_t* x, xcb_window_t window, const std::string& title) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(x, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> name(xcb_get_property_reply(x, cookie, nullptr),
                                                                        &std::free);
    if (!name) return false;
    const auto* text = static_cast<const char*>(xcb_get_property_value(name.get()));
    return std::string(text, static_cast<std::size_t>(xcb_get_property_value_length(name.get()))) == title;
}

bool IsWanted(xcb_connection_t* x, xcb_window_t window, int width, int height, const std::string& title) {
    if (!title.empty()) return IsNamed(x, window, title);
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
    const bool close = argc > 1 && std::string(argv[1]) == "--close";
    if (close) {
        --argc;
        ++argv;
    }
    const std::string title = std::string(argv[1]) == "--title" ? argv[2] : "";
    const int width = title.empty() ? std::atoi(argv[1]) : 0;
    const int height = title.empty() ? std::atoi(argv[2]) : 0;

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
    xcb_window_t mapped = XCB_WINDOW_NONE;
    const int fd = xcb_get_file_descriptor(x);
    while (startupMs < 0 && Clock::now() - launched < kGiveUpAfter) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (startupMs < 0 && IsWanted(x, map->window, width, height, title)) {
                    mapped = map->window;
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
    int status = 0;
    rusage usage{};
    bool ended = false;
    if (close && mapped != XCB_WINDOW_NONE) {
        AskToClose(x, mapped);
        for (int tries = 0; tries < 100 && !ended; ++tries) {
            ended = wait4(child, &status, WNOHANG, &usage) == child;
            if (!ended) usleep(50'000);
        }
    }
    if (!ended) {
        kill(child, SIGTERM);
        wait4(child, &status, 0, &usage);
    }
    xcb_disconnect(x);
    if (startupMs < 0) {
        std::fprintf(stderr, "launch_probe: no %dx%d window %s appeared\n", width, height, title.c_str());
        return 1;
    }
    std::printf("startup_ms=%.1f peak_rss_kb=%ld\n", startupMs, usage.ru_maxrss);
    return 0;
}
