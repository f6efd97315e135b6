#pragma once
// The host protocol on the wire: a hello from each side, then length-prefixed frames.
// Stream: Hello, Frame, Frame, ... (both directions alike). All integers are big-endian.
//   Hello  = "KHP" 0x00, u16 major, u16 minor                                      (8 bytes)
//   Frame  = u32 body length (1..kMaxFrameBody), body
//   body   = u8 name length (1..255), name, u16 parameter count (0..kMaxParams), parameter*
//   parameter = u8 key length (1..255), key, u8 type, value
//     type 1: int32 (4 bytes, two's complement)   type 2: u16 text length, UTF-8 text
// Names and keys are UTF-8 without control characters; keys are unique within a frame.
// docs/protocol.md describes the same with the message catalogue.
#include "protocol/Message.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace protocol
{

inline constexpr std::uint16_t kVersionMajor = 1;
inline constexpr std::uint16_t kVersionMinor = 0;
inline constexpr std::size_t kHelloSize = 8;
inline constexpr std::size_t kFrameHeaderSize = 4;
inline constexpr std::size_t kMaxFrameBody = 65536;
inline constexpr std::size_t kMaxParams = 256;
inline constexpr std::size_t kMaxNameSize = 255; // also the limit of a key
inline constexpr std::size_t kMaxTextSize = 65535;

inline constexpr std::uint8_t kTypeInt = 1;
inline constexpr std::uint8_t kTypeText = 2;

enum class Error
{
    None,
    BadHello,        // the stream does not start with the hello
    VersionMismatch, // the peer speaks another major version
    EmptyFrame,      // a frame with body length 0
    FrameTooLarge,   // body length above kMaxFrameBody
    BadName,         // empty name, invalid UTF-8 or a control character
    BadKey,          // likewise for a key
    DuplicateKey,    // the same key twice in one frame
    TooManyParams,   // more than kMaxParams parameters
    UnknownType,     // a parameter type other than 1 or 2
    BadText,         // a text value that is not valid UTF-8, or longer than kMaxTextSize
    Truncated,       // the body ends inside a field
    TrailingBytes,   // bytes left in the body after the last parameter
};

// A short English phrase for logs and error messages, e.g. "frame too large".
const char* ErrorText(Error error);

// The 8 bytes each side sends first, right after the connection is made.
std::string Hello();

// Checks that a message can be framed (name, keys, texts, count and size within the limits).
Error Check(const Message& message);

// The frame of a message, ready to send; empty when Check(message) reports an error.
std::string Encode(const Message& message);

// Incremental decoder of one direction of a link. It owns no socket: feed it the bytes as they
// arrive, in any pieces, then take the messages out with Next().
class Decoder
{
public:
    enum class Status
    {
        Message,  // a message was taken out
        NeedMore, // no complete hello or frame is buffered yet
        Failed,   // the stream is broken; error() says why
    };

    // expectHello: the stream starts with the peer's hello (always so on a link).
    explicit Decoder(bool expectHello = true) : m_bHelloDone(!expectHello) {}

    void Feed(std::string_view bytes);
    void Feed(const void* data, std::size_t size)
    {
        Feed(std::string_view(static_cast<const char*>(data), size));
    }

    // Return contract: Message -> `out` holds the next message and its frame was consumed;
    // NeedMore -> no complete frame is buffered yet (a complete hello is consumed silently), `out`
    // is untouched, feed more bytes; Failed -> the stream is unusable from here on (drop the link),
    // error() names the fault, and every later call returns Failed again. Never throws on any input
    // and never reads past what was fed.
    Status Next(Message& out);

    Error error() const { return m_error; }
    bool helloDone() const { return m_bHelloDone; }
    std::uint16_t peerMinor() const { return m_nPeerMinor; }
    // True while a hello or frame has started to arrive but is not complete: a peer that stays
    // silent in this state is stalling mid-frame.
    bool midFrame() const { return m_error == Error::None && m_nPos < m_buffer.size(); }
    std::size_t buffered() const { return m_buffer.size() - m_nPos; }

private:
    Status Fail(Error error);

    std::string m_buffer;
    std::size_t m_nPos = 0;
    bool m_bHelloDone;
    std::uint16_t m_nPeerMinor = 0;
    Error m_error = Error::None;
};

// Decodes one frame body (without its length field): the common part of Decoder and of tests.
Error DecodeBody(std::string_view body, Message& out);

} // namespace protocol
