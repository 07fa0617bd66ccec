#pragma once

#include <string>
#include <vector>

struct sd_bus;
struct sd_bus_message;

namespace vesperon::power::test {

// A client of python-dbusmock's control interface (org.freedesktop.DBus.Mock)
// on the mock logind object. Every failure throws std::runtime_error with the
// bus's reason.
class MockLogind {
public:
    // Connects to the bus at this address, not to "the system bus", so the
    // tests can point the binding elsewhere while still reading the mock.
    explicit MockLogind(const std::string& address);
    ~MockLogind();
    MockLogind(const MockLogind&) = delete;
    MockLogind& operator=(const MockLogind&) = delete;

    // The mocked methods called since the last ClearCalls, in order, as
    // "PowerOff(false)".
    std::vector<std::string> Calls();
    void ClearCalls();
    // From now on the logind method answers with this D-Bus error.
    void Refuse(const std::string& method, const std::string& errorName, const std::string& message);
    // From now on the question (CanPowerOff, CanReboot) answers this.
    void Answer(const std::string& question, const std::string& answer);
    // From now on the question answers only after this many seconds, and
    // then "no": an answer taken then would be a refusal.
    void AnswerLate(const std::string& question, int seconds);
    // From now on the request (PowerOff, Reboot) is accepted only after this
    // many seconds, as when the desktop's agent waits for a password; the
    // mock answers nothing else meanwhile.
    void AcceptLate(const std::string& method, int seconds);
    // PowerOff and Reboot as the logind template has them: accepted, no
    // effect; CanPowerOff and CanReboot answer "yes".
    void Restore();

private:
    sd_bus_message* Call(const char* member, const char* types, ...);

    sd_bus* bus_ = nullptr;
};

// Empty when the system bus of this process is the private one started by
// tests/support/with_mock_logind.py --empty-bus with the mock logind on it,
// and VESPERON_EMPTY_BUS a second private bus without logind; otherwise why
// the tests must not run. Looks at the environment before it talks to any
// bus, and then only to the mock's own interface and the buses' own.
std::string WhyNotOnAPrivateBusWithMockLogind();

} // namespace vesperon::power::test
