#pragma once

#include "CommandLine.h"
#include "Commands.h"
#include "TForm2.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <optional>

namespace vesperon::qt {

// The running program's end of the command line: it owns the well-known
// name on the session bus (CommandBus.h) and serves the object behind it.
//
// Requests are read (and refused) as they arrive, then wait in a short
// line and are carried out one a turn of the event loop, so a burst of
// them never keeps the window from its own events, and a full line
// refuses the rest at once. A request whose deadline has passed by its
// turn is refused, never carried out. While a modal message box of the window is
// open an arming waits for it to close, a second at most, and is refused
// after that; a cancel, the status and showing the window are carried out
// at once (none of them can interfere with what the box is asking). The
// program's end answers whatever still waits.
class CommandReceiver final : public QDBusVirtualObject {
    Q_OBJECT
public:
    enum class Claim {
        Owned,     // this program serves the session
        HeldByAnother,
        NoBus,     // no session bus: the program runs as one of its own
    };

    explicit CommandReceiver(QDBusConnection bus);
    ~CommandReceiver() override;
    CommandReceiver(const CommandReceiver&) = delete;
    CommandReceiver& operator=(const CommandReceiver&) = delete;

    // Serves the object, then asks for the name (never waiting in line for
    // it): exactly one of the programs racing for it gets it. The request
    // goes out at once; the bus answers while the window is being built.
    void AskForName();
    // The answer to AskForName (asked now, if it was not): read before the
    // window is shown, so a second start never shows one.
    Claim ClaimName();
    // The window that carries the requests out; until it is given, they wait.
    void Serve(TForm2& form);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // How long an arming waits for an open message box, and how many
    // requests may wait at once.
    static constexpr int kBoxWaitMs = 1000;
    static constexpr std::size_t kMostWaiting = 32;

private:
    struct Waiting {
        cli::Command command;
        std::optional<std::uint64_t> deadline; // CLOCK_MONOTONIC microseconds
        QDBusMessage call;
        QDeadlineTimer boxWait;
    };

    void CarryNext();
    void Answer(const Waiting& request, const CommandAnswer& answer);
    void Refuse(const QDBusMessage& call, std::string_view errorName, const QString& text);
    void Send(const QDBusMessage& call, const QDBusMessage& reply);

    TForm2* form_ = nullptr;
    QDBusConnection bus_;
    bool served_ = false;
    std::optional<QDBusPendingCall> claim_; // the name asked for, not yet answered
    std::deque<Waiting> waiting_;
    QTimer turn_;
};

// For a start that found the name held: the program that holds it shows
// its window. The exit code (a failure is printed), or none when that
// program is ending or has gone, and this start may take the name.
std::optional<int> ShowHeldProgram(const QDBusConnection& bus);

} // namespace vesperon::qt
