/*
 * Turns a start's argument words and the program's answers into length-prefixed frames for the
 * channel, and back. Encoding appends little-endian 32-bit numbers and length-prefixed texts to a
 * payload, then puts the four-byte tag and the payload's length in front. Decoding has two steps.
 * The PayloadLength functions first check the fixed header and give either the length to read or a
 * refusal. The payload is then read through Reader. A refusal's text is what the sender is
 * answered with.
 */
#include "CommandFrames.h"

#include <optional>

namespace vesperon::win32::frames {
namespace {

constexpr std::string_view kRequestTag = "VSQ2";
constexpr std::string_view kAnswerTag = "VSA1";

// Least significant byte first: 0x01020304 appends the bytes 04 03 02 01.
void AppendNumber(std::string& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

void AppendText(std::string& bytes, std::string_view text) {
    AppendNumber(bytes, static_cast<std::uint32_t>(text.size()));
    bytes += text;
}

// The length counts only the payload, not the eight header bytes.
std::string Framed(std::string_view tag, const std::string& payload) {
    std::string bytes(tag);
    AppendNumber(bytes, static_cast<std::uint32_t>(payload.size()));
    return bytes + payload;
}

// Reads numbers and texts from the front of a payload; each read fails
// rather than run past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    std::optional<std::uint32_t> Number() {
        if (rest_.size() < 4) return std::nullopt;
        std::uint32_t value = 0;
        // Walks the four bytes from last to first, so the first byte read ends up lowest: bytes 04
        // 03 02 01 give 0x01020304.
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(rest_[static_cast<std::size_t>(i)]);
        rest_.remove_prefix(4);
        return value;
    }
    std::optional<std::string> Text() {
        const std::optional<std::uint32_t> length = Number();
        // When this refuses, the length's four bytes are already consumed; the callers give up on
        // the whole payload then.
        if (!length || *length > rest_.size()) return std::nullopt;
        std::string text(rest_.substr(0, *length));
        rest_.remove_prefix(*length);
        return text;
    }
    bool AtEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

std::variant<std::uint32_t, Refusal> PayloadLength(std::string_view header, std::string_view tag, std::uint32_t cap,
                                                   std::string_view unknown, std::string_view oversized) {
    // A header of the wrong size and a wrong tag are both refused with the caller's unknown-kind
    // text.
    if (header.size() != kHeaderSize || header.substr(0, tag.size()) != tag) return Refusal{std::string(unknown)};
    const std::optional<std::uint32_t> length = Reader(header.substr(tag.size())).Number();
    // With a four-byte tag, the header's last four bytes always hold the length. A length over the
    // cap is refused before any payload memory is allocated.
    if (*length > cap) return Refusal{std::string(oversized)};
    return *length;
}

} // namespace

std::string EncodeRequest(std::span<const std::string> words, std::uint64_t deadline) {
    std::string payload;
    // The 64-bit deadline goes as two 32-bit numbers, low half first; DecodeRequestPayload joins
    // them in the same order.
    AppendNumber(payload, static_cast<std::uint32_t>(deadline & 0xFFFF'FFFFU));
    AppendNumber(payload, static_cast<std::uint32_t>(deadline >> 32));
    for (const std::string& word : words) AppendText(payload, word);
    return Framed(kRequestTag, payload);
}

std::string EncodeAnswer(const CommandAnswer& answer) {
    std::string payload;
    AppendNumber(payload, static_cast<std::uint32_t>(answer.code.value));
    AppendText(payload, answer.output);
    AppendText(payload, answer.error);
    return Framed(kAnswerTag, payload);
}

std::variant<std::uint32_t, Refusal> RequestPayloadLength(std::string_view header) {
    return PayloadLength(header, kRequestTag, kMaxRequestPayload, kUnknownRequest, kOversizedRequest);
}

std::variant<std::uint32_t, Refusal> AnswerPayloadLength(std::string_view header) {
    // For an answer, a wrong kind and an excess length both read as one unreadable answer.
    return PayloadLength(header, kAnswerTag, kMaxAnswerPayload, kMalformedAnswer, kMalformedAnswer);
}

Refusal ShortRequestRefusal(std::string_view received) {
    const std::string_view tag = received.substr(0, kRequestTag.size());
    // A prefix that could still become the tag, such as its first two bytes alone, means the
    // sender stopped early. Anything else was never a request.
    return Refusal{std::string(kRequestTag.starts_with(tag) ? kIncompleteRequest : kUnknownRequest)};
}

std::variant<Request, Refusal> DecodeRequestPayload(std::string_view payload) {
    Reader reader(payload);
    const std::optional<std::uint32_t> low = reader.Number();
    const std::optional<std::uint32_t> high = reader.Number();
    if (!low || !high) return Refusal{std::string(kMalformedRequest)};
    Request request;
    request.deadline = (static_cast<std::uint64_t>(*high) << 32) | *low;
    // Words are read until the payload is used up. Zero words pass. A seventeenth word (kMaxWords
    // is 16), or a length running past the end, refuses the whole request.
    while (!reader.AtEnd()) {
        std::optional<std::string> word = reader.Text();
        if (!word || request.words.size() == kMaxWords) return Refusal{std::string(kMalformedRequest)};
        request.words.push_back(std::move(*word));
    }
    return request;
}

std::variant<CommandAnswer, Refusal> DecodeAnswerPayload(std::string_view payload) {
    Reader reader(payload);
    const std::optional<std::uint32_t> code = reader.Number();
    std::optional<std::string> output = reader.Text();
    std::optional<std::string> error = reader.Text();
    // A missing part or bytes left after the error line make the answer unreadable.
    if (!code || !output || !error || !reader.AtEnd()) return Refusal{std::string(kMalformedAnswer)};
    const int value = static_cast<int>(*code);
    // Only the four known exit codes are accepted; any other number from the program is refused.
    if (value != cli::kExitDone.value && value != cli::kExitNothingArmed.value && value != cli::kExitRefused.value &&
        value != cli::kExitUnreachable.value) {
        return Refusal{std::string(kMalformedAnswer)};
    }
    return CommandAnswer{cli::ExitCode{value}, std::move(*output), std::move(*error)};
}

} // namespace vesperon::win32::frames
