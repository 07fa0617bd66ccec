// An armed computer must not fall asleep on its own, yet a sleep the user
// asks for must still happen and the screen may still go dark. Each desktop
// suspends an idle computer from its own power manager, so the hold goes to
// what that power manager honours, and only for its idle suspend.
#pragma once

#include "ModelInterfaces.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace vesperon::qt {

// Holds off the system's idle sleep while the action is armed:
//   - org.freedesktop.PowerManagement.Inhibit (KDE Plasma's PowerDevil,
//     xfce4-power-manager) and org.gnome.SessionManager with its suspend
//     flag (GNOME and the desktops on its session manager), each one the
//     session bus has;
//   - where neither takes it, the desktop portal's Inhibit with its suspend
//     flag, and logind's "idle" lock on the system bus (logind's own
//     IdleAction honours it).
// logind is left out where a desktop takes the hold: KDE reads a logind
// "idle" lock as "keep the screen on". Its "sleep" lock, and the session
// manager's idle flag, are never used: the first stops the user's own
// sleep, the second keeps the screen on.
//
// Every call is asynchronous with a short timeout. An answer may come after
// its hold was let go, or after the next one began: each is checked against
// the hold it was asked for, and one that comes too late is given back at
// once.
class IdleSleepInhibitor final : public QObject, public IKeepAwake {
public:
    // Most desktops are reached on the session bus: the system bus is
    // opened only when logind is to be asked.
    using SystemBus = std::function<QDBusConnection()>;

    // How long a service may take to answer.
    static constexpr std::chrono::milliseconds kCallTimeout{5'000};

    IdleSleepInhibitor(QDBusConnection sessionBus, SystemBus systemBus,
                       std::chrono::milliseconds callTimeout = kCallTimeout);
    ~IdleSleepInhibitor() override;
    IdleSleepInhibitor(const IdleSleepInhibitor&) = delete;
    IdleSleepInhibitor& operator=(const IdleSleepInhibitor&) = delete;

    void HoldOffIdleSleep(std::string_view reason) override;
    void AllowIdleSleep() override;

private:
    using HoldNumber = std::uint64_t;

    // What the current hold has been given so far.
    struct Taken {
        std::optional<uint> powerManagement; // its cookie
        std::optional<uint> sessionManager;  // its cookie
        std::optional<QDBusObjectPath> portalRequest;
        QDBusUnixFileDescriptor logindLock; // held until closed
    };

    bool Current(HoldNumber hold) const { return hold != 0 && hold == current_; }
    void AskPowerManagement();
    void AskSessionManager();
    void DesktopAnswered(HoldNumber hold, bool taken);
    void AskPortal();
    void AskLogind();
    void ReleasePowerManagement(uint cookie);
    void ReleaseSessionManager(uint cookie);
    void ReleasePortal(const QDBusObjectPath& request);

    QDBusConnection session_;
    SystemBus systemBus_;
    std::optional<QDBusConnection> system_; // opened on first use
    int timeoutMs_;

    HoldNumber current_ = 0; // the hold answers are for; 0 while none is
    HoldNumber holds_ = 0;   // how many there have been
    QString reason_;
    int desktopAnswersDue_ = 0;
    bool desktopTook_ = false;
    Taken taken_;

    // Names the portal's requests, unique for the connection's life.
    std::optional<quint32> tokenSalt_;
    quint32 requests_ = 0;
};

} // namespace vesperon::qt
