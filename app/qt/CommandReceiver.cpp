#include "CommandReceiver.h"

#include "CommandBus.h"
#include "Dialogs.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QVariantList>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace vesperon::qt {
namespace {

// While an arming waits for a message box, the box is looked at this often.
constexpr int kBoxLookMs = 50;

// The bus's RequestName: its flag never to wait in line, and its answers
// that the name is this connection's.
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

const char kIntrospection[] =
    "  <interface name=\"org.vesperon.Vesperon1\">\n"
    "    <method name=\"Arm\">\n"
    "      <arg name=\"action\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"trigger\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"moment\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"status\" type=\"s\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"Cancel\">\n"
    "      <arg name=\"answer\" type=\"s\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"Status\">\n"
    "      <arg name=\"armed\" type=\"b\" direction=\"out\"/>\n"
    "      <arg name=\"status\" type=\"s\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"Show\"/>\n"
    "    <method name=\"Postpone\">\n"
    "      <arg name=\"postponed\" type=\"b\" direction=\"out\"/>\n"
    "      <arg name=\"status\" type=\"s\" direction=\"out\"/>\n"
    "    </method>\n"
    "  </interface>\n";

// The command a call asks for, or the D-Bus error that refuses it.
struct Refusal {
    std::string_view name;
    QString text;
};

struct Request {
    cli::Command command;
    std::optional<std::uint64_t> deadline; // microseconds of CLOCK_MONOTONIC
};

// The arguments' signature without the deadline at its end, and the deadline.
QString WithoutDeadline(const QDBusMessage& call, std::optional<std::uint64_t>& deadline) {
    QString signature = call.signature();
    if (signature.endsWith(QLatin1Char('t'))) {
        deadline = call.arguments().constLast().toULongLong();
        signature.chop(1);
    }
    return signature;
}

std::variant<Request, Refusal> Read(const QDBusMessage& call) {
    const QString member = call.member();
    std::optional<std::uint64_t> deadline;
    const QString signature = WithoutDeadline(call, deadline);
    if (member == ToQString(bus::kArm)) {
        if (signature != QLatin1String("sss")) {
            return Refusal{bus::kInvalidArgs,
                           QStringLiteral("Arm takes three strings: action, trigger and moment, and a deadline")};
        }
        const QVariantList arguments = call.arguments();
        std::string strings[3];
        for (int i = 0; i < 3; ++i) {
            const QString text = arguments.at(i).toString();
            // Not even converted when it cannot be one.
            if (static_cast<std::size_t>(text.size()) > bus::kLongestArmString) {
                return Refusal{bus::kInvalidArgs, QStringLiteral("The request is too long")};
            }
            strings[i] = text.toStdString();
        }
        auto read = bus::ReadArm(strings[0], strings[1], strings[2]);
        if (auto* refused = std::get_if<cli::UsageError>(&read)) return Refusal{bus::kInvalidArgs, ToQString(refused->reason)};
        return Request{cli::Command{std::get<cli::Arm>(std::move(read))}, deadline};
    }
    std::optional<cli::Command> command;
    if (member == ToQString(bus::kCancel)) command = cli::Cancel{};
    if (member == ToQString(bus::kStatus)) command = cli::Status{};
    if (member == ToQString(bus::kShow)) command = cli::Show{};
    if (member == ToQString(bus::kPostpone)) command = cli::Postpone{};
    if (!command) {
        return Refusal{bus::kUnknownMethod,
                       QStringLiteral("No method %1 in %2").arg(member.left(64), ToQString(bus::kInterface))};
    }
    if (!signature.isEmpty()) {
        return Refusal{bus::kInvalidArgs, member + QStringLiteral(" takes no arguments but a deadline")};
    }
    return Request{*command, deadline};
}

bool BoxOpen() {
    return QApplication::activeModalWidget() != nullptr;
}

bool Passed(const std::optional<std::uint64_t>& deadline) {
    return deadline && bus::MonotonicMicroseconds() >= *deadline;
}

// An arming waits for a box a second at most, and never past its deadline.
QDeadlineTimer BoxWait(const std::optional<std::uint64_t>& deadline) {
    qint64 waitMs = CommandReceiver::kBoxWaitMs;
    if (deadline) {
        const std::uint64_t now = bus::MonotonicMicroseconds();
        waitMs = std::min<qint64>(waitMs, *deadline > now ? static_cast<qint64>((*deadline - now) / 1000U) : 0);
    }
    return QDeadlineTimer(waitMs);
}

} // namespace

CommandReceiver::CommandReceiver(QDBusConnection bus) : bus_(std::move(bus)) {
    turn_.setSingleShot(true);
    connect(&turn_, &QTimer::timeout, this, &CommandReceiver::CarryNext);
}

CommandReceiver::~CommandReceiver() {
    // Nothing that was taken goes unanswered.
    for (const Waiting& request : waiting_) Refuse(request.call, bus::kEnding, ToQString(kProgramEnding));
    if (served_) {
        bus_.unregisterObject(ToQString(bus::kPath));
        bus_.unregisterService(ToQString(bus::kName));
    }
}

void CommandReceiver::AskForName() {
    if (claim_ || served_ || !bus_.isConnected()) return;
    // The object first, so the first request after the name finds it.
    if (!bus_.registerVirtualObject(ToQString(bus::kPath), this, QDBusConnection::SingleNode)) return;
    claim_ = bus_.interface()->asyncCall(QStringLiteral("RequestName"), ToQString(bus::kName), kDoNotQueue);
}

CommandReceiver::Claim CommandReceiver::ClaimName() {
    if (!bus_.isConnected()) return Claim::NoBus;
    AskForName();
    if (!claim_) return Claim::NoBus;
    QDBusPendingReply<uint> reply = *std::exchange(claim_, std::nullopt);
    reply.waitForFinished();
    if (reply.isValid() && (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner)) {
        served_ = true;
        return Claim::Owned;
    }
    bus_.unregisterObject(ToQString(bus::kPath));
    return reply.isValid() ? Claim::HeldByAnother : Claim::NoBus;
}

void CommandReceiver::Serve(TForm2& form) {
    form_ = &form;
    if (!waiting_.empty()) turn_.start(0);
}

QString CommandReceiver::introspect(const QString&) const {
    return QString::fromLatin1(kIntrospection);
}

bool CommandReceiver::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    // The standard interfaces (Introspectable, Peer, Properties) are Qt's to answer.
    const QString interface = message.interface();
    if (interface.isEmpty() ? message.member() == QLatin1String("Introspect") : interface != ToQString(bus::kInterface)) {
        return false;
    }
    std::variant<Request, Refusal> read = Read(message);
    if (const auto* refused = std::get_if<Refusal>(&read)) {
        Refuse(message, refused->name, refused->text);
        return true;
    }
    if (waiting_.size() >= kMostWaiting) {
        Refuse(message, bus::kBusy, ToQString(bus::kTooManyRequests));
        return true;
    }
    Request& request = std::get<Request>(read);
    const QDeadlineTimer boxWait = BoxWait(request.deadline);
    waiting_.push_back({std::move(request.command), request.deadline, message, boxWait});
    if (form_ != nullptr && !turn_.isActive()) turn_.start(0);
    return true;
}

void CommandReceiver::CarryNext() {
    if (waiting_.empty() || form_ == nullptr) return;
    if (Passed(waiting_.front().deadline)) {
        // The caller has given up (the program was held up: a debugger, a
        // stopped job, swapping): doing it now would make its "could not be
        // reached" a lie.
        Refuse(waiting_.front().call, bus::kLate, ToQString(bus::kLateText));
        waiting_.pop_front();
    } else if (std::holds_alternative<cli::Arm>(waiting_.front().command) && BoxOpen()) {
        if (!waiting_.front().boxWait.hasExpired()) {
            turn_.start(kBoxLookMs);
            return;
        }
        Refuse(waiting_.front().call, bus::kRefused, ToQString(bus::kBoxOpen));
        waiting_.pop_front();
    } else {
        // Out of the line before it is carried out: whatever the window
        // does meanwhile, the next request finds the line as it is.
        const Waiting request = std::move(waiting_.front());
        waiting_.pop_front();
        form_->Carry(request.command, [this, &request](const CommandAnswer& answer) { Answer(request, answer); });
    }
    if (!waiting_.empty()) turn_.start(0);
}

void CommandReceiver::Answer(const Waiting& request, const CommandAnswer& answer) {
    if (answer.code == cli::kExitRefused) return Refuse(request.call, bus::kRefused, ToQString(answer.error));
    if (answer.code == cli::kExitUnreachable) return Refuse(request.call, bus::kEnding, ToQString(answer.error));
    const QString output = ToQString(answer.output);
    QVariantList values;
    std::visit(
        [&](const auto& command) {
            using Kind = std::decay_t<decltype(command)>;
            if constexpr (std::is_same_v<Kind, cli::Status> || std::is_same_v<Kind, cli::Postpone>) {
                values = {answer.code == cli::kExitDone, output};
            } else if constexpr (!std::is_same_v<Kind, cli::Show>) {
                values = {output};
            }
        },
        request.command);
    Send(request.call, request.call.createReply(values));
}

void CommandReceiver::Refuse(const QDBusMessage& call, std::string_view errorName, const QString& text) {
    Send(call, call.createErrorReply(ToQString(errorName), text));
}

void CommandReceiver::Send(const QDBusMessage& call, const QDBusMessage& reply) {
    if (call.isReplyRequired()) bus_.send(reply);
}

std::optional<int> ShowHeldProgram(const QDBusConnection& bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(ToQString(bus::kName), ToQString(bus::kPath),
                                                       ToQString(bus::kInterface), ToQString(bus::kShow));
    call.setAutoStartService(false);
    const auto carriedOutBy = std::chrono::microseconds(bus::kAnswerLimit - bus::kAnswerTravel).count();
    call << QVariant::fromValue(static_cast<qulonglong>(bus::MonotonicMicroseconds() + static_cast<std::uint64_t>(carriedOutBy)));
    const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(bus::kAnswerLimit.count()));
    if (reply.type() == QDBusMessage::ReplyMessage) return cli::kExitDone.value;
    const QString error = reply.errorName();
    if (error == ToQString(bus::kEnding) || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) {
        return std::nullopt;
    }
    std::fprintf(stderr, "The running program did not show its window: %s\n",
                 bus::OneLine(reply.errorMessage().toStdString()).c_str());
    return cli::kExitUnreachable.value;
}

} // namespace vesperon::qt
