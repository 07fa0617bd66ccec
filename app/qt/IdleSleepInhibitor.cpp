// One call per service, each answered asynchronously and checked against
// the hold it was made for: the desktop's own power managers are asked
// first, and the portal and logind only once both have said no, so a
// desktop is never held twice over nor its screen kept on.
#include "IdleSleepInhibitor.h"

#include "Logind.h"
#include "ProgramName.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>
#include <QVariantMap>

#include <utility>

namespace vesperon::qt {

namespace {
const QString kApplicationName = QString::fromUtf8(kProgramName.data(), static_cast<qsizetype>(kProgramName.size()));

const QString kPowerManagementService = QStringLiteral("org.freedesktop.PowerManagement");
const QString kPowerManagementPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
const QString kPowerManagementInterface = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");

const QString kSessionManagerService = QStringLiteral("org.gnome.SessionManager");
const QString kSessionManagerPath = QStringLiteral("/org/gnome/SessionManager");
const QString kSessionManagerInterface = QStringLiteral("org.gnome.SessionManager");
constexpr uint kNoToplevelWindow = 0;
constexpr uint kSessionManagerSuspend = 4; // 8, "idle", would keep the screen on

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kPortalRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kPortalRequestPrefix = QStringLiteral("/org/freedesktop/portal/desktop/request/");
constexpr uint kPortalSuspend = 4;

const QString kLogindService = QString::fromLatin1(power::kLogindService);
const QString kLogindPath = QString::fromLatin1(power::kLogindPath);
const QString kLogindManager = QString::fromLatin1(power::kLogindManager);
// Only what logind's idle action does; "sleep" would stop the user's own.
const QString kLogindIdle = QStringLiteral("idle");
const QString kLogindBlock = QStringLiteral("block");

template <typename Value, typename Answered>
void Await(QObject* owner, const QDBusPendingCall& call, Answered answered) {
    auto* watcher = new QDBusPendingCallWatcher(call, owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         answered(QDBusPendingReply<Value>(*done));
                     });
}

// A call that came to no answer in time may still be carried out.
bool MayStillCome(const QDBusError& error) {
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout;
}
} // namespace

IdleSleepInhibitor::IdleSleepInhibitor(QDBusConnection sessionBus, SystemBus systemBus,
                                       std::chrono::milliseconds callTimeout)
    : session_(std::move(sessionBus)),
      systemBus_(std::move(systemBus)),
      timeoutMs_(static_cast<int>(callTimeout.count())) {}

IdleSleepInhibitor::~IdleSleepInhibitor() { AllowIdleSleep(); }

void IdleSleepInhibitor::HoldOffIdleSleep(std::string_view reason) {
    if (current_ != 0) AllowIdleSleep(); // one hold at a time
    current_ = ++holds_;
    reason_ = QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()));
    desktopAnswersDue_ = 2;
    desktopTook_ = false;
    AskPowerManagement();
    AskSessionManager();
}

void IdleSleepInhibitor::AllowIdleSleep() {
    current_ = 0; // answers still on their way are given back as they come
    const Taken taken = std::exchange(taken_, {});
    if (taken.powerManagement) ReleasePowerManagement(*taken.powerManagement);
    if (taken.sessionManager) ReleaseSessionManager(*taken.sessionManager);
    if (taken.portalRequest) ReleasePortal(*taken.portalRequest);
    // logind's lock ends as its descriptor closes, with `taken`.
}

void IdleSleepInhibitor::AskPowerManagement() {
    const HoldNumber hold = current_;
    QDBusMessage inhibit = QDBusMessage::createMethodCall(kPowerManagementService, kPowerManagementPath,
                                                          kPowerManagementInterface, QStringLiteral("Inhibit"));
    inhibit << kApplicationName << reason_;
    // A desktop's power manager runs with it, or the desktop has none:
    // nothing is started for the asking.
    inhibit.setAutoStartService(false);
    Await<uint>(this, session_.asyncCall(inhibit, timeoutMs_), [this, hold](const QDBusPendingReply<uint>& reply) {
        const bool took = !reply.isError();
        if (took && !Current(hold)) ReleasePowerManagement(reply.value());
        if (took && Current(hold)) taken_.powerManagement = reply.value();
        DesktopAnswered(hold, took);
    });
}

void IdleSleepInhibitor::AskSessionManager() {
    const HoldNumber hold = current_;
    QDBusMessage inhibit = QDBusMessage::createMethodCall(kSessionManagerService, kSessionManagerPath,
                                                          kSessionManagerInterface, QStringLiteral("Inhibit"));
    inhibit << kApplicationName << kNoToplevelWindow << reason_ << kSessionManagerSuspend;
    inhibit.setAutoStartService(false);
    Await<uint>(this, session_.asyncCall(inhibit, timeoutMs_), [this, hold](const QDBusPendingReply<uint>& reply) {
        const bool took = !reply.isError();
        if (took && !Current(hold)) ReleaseSessionManager(reply.value());
        if (took && Current(hold)) taken_.sessionManager = reply.value();
        DesktopAnswered(hold, took);
    });
}

// Once neither of the desktop's own has taken the hold, the portal and
// logind are asked, together.
void IdleSleepInhibitor::DesktopAnswered(HoldNumber hold, bool took) {
    if (!Current(hold)) return;
    desktopTook_ = desktopTook_ || took;
    if (--desktopAnswersDue_ > 0 || desktopTook_) return;
    AskPortal();
    AskLogind();
}

void IdleSleepInhibitor::AskPortal() {
    const HoldNumber hold = current_;
    // Drawn with the first request, not at start-up: most runs make none.
    if (!tokenSalt_) tokenSalt_ = QRandomGenerator::global()->generate();
    const QString token = QStringLiteral("vesperon_%1_%2").arg(*tokenSalt_).arg(++requests_);
    const QVariantMap options{{QStringLiteral("handle_token"), token}, {QStringLiteral("reason"), reason_}};
    QDBusMessage inhibit =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("Inhibit"));
    inhibit << QString() << kPortalSuspend << options;
    // The portal names the request after the caller and the token, so it
    // can be closed by that name from now on: before the answer, after a
    // timeout (a portal slow to start makes it late), or with the program.
    QString caller = session_.baseService().mid(1);
    caller.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QDBusObjectPath named(kPortalRequestPrefix + caller + QLatin1Char('/') + token);
    taken_.portalRequest = named;
    Await<QDBusObjectPath>(this, session_.asyncCall(inhibit, timeoutMs_),
                           [this, hold, named](const QDBusPendingReply<QDBusObjectPath>& reply) {
                               if (reply.isError()) {
                                   // Refused: no request was made.
                                   if (!MayStillCome(reply.error()) && Current(hold)) taken_.portalRequest.reset();
                                   return;
                               }
                               if (reply.value() == named) return;
                               // A portal that names its requests otherwise.
                               if (Current(hold)) {
                                   taken_.portalRequest = reply.value();
                               } else {
                                   ReleasePortal(reply.value());
                               }
                           });
}

void IdleSleepInhibitor::AskLogind() {
    const HoldNumber hold = current_;
    if (!system_) system_ = systemBus_ ? systemBus_() : QDBusConnection(QString());
    QDBusMessage inhibit =
        QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    inhibit << kLogindIdle << kApplicationName << reason_ << kLogindBlock;
    Await<QDBusUnixFileDescriptor>(this, system_->asyncCall(inhibit, timeoutMs_),
                                   [this, hold](const QDBusPendingReply<QDBusUnixFileDescriptor>& reply) {
                                       // A lock that comes too late closes with its reply.
                                       if (!reply.isError() && Current(hold)) taken_.logindLock = reply.value();
                                   });
}

// No answer is awaited for a release: a service gone has let go already.
void IdleSleepInhibitor::ReleasePowerManagement(uint cookie) {
    QDBusMessage uninhibit = QDBusMessage::createMethodCall(kPowerManagementService, kPowerManagementPath,
                                                            kPowerManagementInterface, QStringLiteral("UnInhibit"));
    uninhibit << cookie;
    uninhibit.setAutoStartService(false);
    session_.send(uninhibit);
}

void IdleSleepInhibitor::ReleaseSessionManager(uint cookie) {
    QDBusMessage uninhibit = QDBusMessage::createMethodCall(kSessionManagerService, kSessionManagerPath,
                                                            kSessionManagerInterface, QStringLiteral("Uninhibit"));
    uninhibit << cookie;
    uninhibit.setAutoStartService(false);
    session_.send(uninhibit);
}

void IdleSleepInhibitor::ReleasePortal(const QDBusObjectPath& request) {
    // It may follow a late request into a portal that is still starting.
    session_.send(
        QDBusMessage::createMethodCall(kPortalService, request.path(), kPortalRequestInterface, QStringLiteral("Close")));
}

} // namespace vesperon::qt
