#pragma once

#include "Commands.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What goes over the command channel, both ways, as bytes. A request is
// the argument words of the start that sends it, so the running program
// reads them again through the same grammar as any command line and trusts
// nothing the sender decided. Every count is checked against what arrived
// and against a hard cap before anything is read into memory.
//
//   request: "VSQ2", u32 payload length (at most kMaxRequestPayload), then
//            u64 deadline (the sender's monotonic clock in microseconds,
//            ChannelPlace.h: by then it must have been carried out), then
//            each word as u32 length and its UTF-8 bytes
//   answer:  "VSA1", u32 payload length (at most kMaxAnswerPayload), then
//            i32 exit code, u32 length and the output line, u32 length and
//            the error line
// Numbers are little-endian.
namespace vesperon::win32::frames {

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::uint32_t kMaxRequestPayload = 4'096;
inline constexpr std::size_t kMaxWords = 16;
inline constexpr std::uint32_t kMaxAnswerPayload = 65'536;

// Why a frame was refused; the running program answers a request with it.
struct Refusal {
    std::string reason;
    friend bool operator==(const Refusal&, const Refusal&) = default;
};

inline constexpr std::string_view kUnknownRequest = "Refused a request of an unknown kind";
inline constexpr std::string_view kOversizedRequest = "Refused a request longer than 4096 bytes";
inline constexpr std::string_view kMalformedRequest = "Refused a malformed request";
inline constexpr std::string_view kIncompleteRequest = "Refused an incomplete request";
inline constexpr std::string_view kMalformedAnswer = "The running program gave an answer that could not be read";

// A request as the running program reads it.
struct Request {
    std::uint64_t deadline = 0;
    std::vector<std::string> words;
    friend bool operator==(const Request&, const Request&) = default;
};

std::string EncodeRequest(std::span<const std::string> words, std::uint64_t deadline);
std::string EncodeAnswer(const CommandAnswer& answer);

// The payload's length from a header, once the header's kind and the cap
// are checked; the payload is read only after this.
std::variant<std::uint32_t, Refusal> RequestPayloadLength(std::string_view header);
std::variant<std::uint32_t, Refusal> AnswerPayloadLength(std::string_view header);

// Why a request that stopped before its header's end was refused.
Refusal ShortRequestRefusal(std::string_view received);

// The deadline and the words of a request's payload, or why it was refused.
std::variant<Request, Refusal> DecodeRequestPayload(std::string_view payload);
std::variant<CommandAnswer, Refusal> DecodeAnswerPayload(std::string_view payload);

} // namespace vesperon::win32::frames
