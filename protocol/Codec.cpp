/*
 * Implements the host protocol's binary framing. A stream opens with a hello: four magic bytes,
 * then the major and minor version as big-endian 16-bit values. Each frame that follows has a
 * big-endian 32-bit body length and a body made of a 1-byte name length and the name, a 2-byte
 * parameter count, and for each parameter a 1-byte key length, the key, a type byte, and either a
 * 4-byte integer or a 2-byte length followed by UTF-8 text. Encode validates with Check before
 * writing, and DecodeBody applies the same limits when parsing. Decoder buffers stream bytes,
 * checks the hello once, yields one message per Next and keeps its first error for good.
 */
#include "protocol/Codec.h"

#include "protocol/Utf8.h"

#include <algorithm>

namespace protocol
{

namespace
{

constexpr char kMagic[4] = {'K', 'H', 'P', '\0'};

void PutU8(std::string& out, std::uint8_t v)
{
    out.push_back(static_cast<char>(v));
}

// Big-endian: PutU16(out, 0x0102) appends 0x01 and then 0x02.
void PutU16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
}

void PutU32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Reads fields from a body and remembers running out of bytes instead of reading past the end.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    // Callers check Has before each Uint or Bytes, which keeps m_nPos within the view so the
    // subtraction cannot wrap.
    bool Has(std::size_t n) const { return m_bytes.size() - m_nPos >= n; }
    bool AtEnd() const { return m_nPos == m_bytes.size(); }

    // Does no bounds check of its own. Reading width 2 over the bytes 0x01 0x02 gives 258.
    std::uint32_t Uint(std::size_t width)
    {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < width; ++i)
            v = (v << 8) | static_cast<std::uint8_t>(m_bytes[m_nPos + i]);
        m_nPos += width;
        return v;
    }

    std::string_view Bytes(std::size_t n)
    {
        std::string_view s = m_bytes.substr(m_nPos, n);
        m_nPos += n;
        return s;
    }

private:
    std::string_view m_bytes;
    std::size_t m_nPos = 0;
};

// The caller must make sure that four bytes exist at `at`.
std::uint32_t ReadU32(std::string_view bytes, std::size_t at)
{
    Reader r(bytes.substr(at, 4));
    return r.Uint(4);
}

} // namespace

const char* ErrorText(Error error)
{
    switch (error)
    {
    case Error::None:
        return "no error";
    case Error::BadHello:
        return "the peer did not send the protocol hello";
    case Error::VersionMismatch:
        return "the peer speaks another protocol version";
    case Error::EmptyFrame:
        return "empty frame";
    case Error::FrameTooLarge:
        return "frame too large";
    case Error::BadName:
        return "bad message name";
    case Error::BadKey:
        return "bad parameter key";
    case Error::DuplicateKey:
        return "duplicate parameter key";
    case Error::TooManyParams:
        return "too many parameters";
    case Error::UnknownType:
        return "unknown parameter type";
    case Error::BadText:
        return "bad text value";
    case Error::Truncated:
        return "frame ends inside a field";
    case Error::TrailingBytes:
        return "bytes after the last parameter";
    }
    // Reached only for values outside the enumerators.
    return "unknown error";
}

std::string Hello()
{
    std::string out(kMagic, sizeof kMagic);
    PutU16(out, kVersionMajor);
    PutU16(out, kVersionMinor);
    return out;
}

Error Check(const Message& message)
{
    if (!IsValidName(message.name))
        return Error::BadName;
    if (message.params.size() > kMaxParams)
        return Error::TooManyParams;
    // Computes the body size the same way Encode lays it out: a name-length byte, the name and a
    // 2-byte count, then per parameter a key-length byte, the key and a type byte, followed by 2 +
    // length for text or 4 for an integer; "CHECK_ALIVE" with no parameters gives 1 + 11 + 2 = 14.
    std::size_t body = 1 + message.name.size() + 2;
    for (std::size_t i = 0; i < message.params.size(); ++i)
    {
        const Param& p = message.params[i];
        if (!IsValidName(p.key))
            return Error::BadKey;
        // Each key is compared with every key before it, so the first duplicate in order is
        // reported.
        for (std::size_t k = 0; k < i; ++k)
            if (message.params[k].key == p.key)
                return Error::DuplicateKey;
        body += 1 + p.key.size() + 1;
        if (const auto* text = std::get_if<std::string>(&p.value))
        {
            if (text->size() > kMaxTextSize || !IsValidUtf8(*text))
                return Error::BadText;
            body += 2 + text->size();
        }
        else
            body += 4;
    }
    return body > kMaxFrameBody ? Error::FrameTooLarge : Error::None;
}

std::string Encode(const Message& message)
{
    // An invalid message yields an empty string; a valid frame always has at least its length
    // header, so empty alone signals failure.
    if (Check(message) != Error::None)
        return {};
    // Reserves the length header with zeros, since the body length is known only after the body is
    // written.
    std::string out(kFrameHeaderSize, '\0');
    PutU8(out, static_cast<std::uint8_t>(message.name.size()));
    out += message.name;
    PutU16(out, static_cast<std::uint16_t>(message.params.size()));
    for (const Param& p : message.params)
    {
        PutU8(out, static_cast<std::uint8_t>(p.key.size()));
        out += p.key;
        if (const auto* text = std::get_if<std::string>(&p.value))
        {
            PutU8(out, kTypeText);
            PutU16(out, static_cast<std::uint16_t>(text->size()));
            out += *text;
        }
        else
        {
            PutU8(out, kTypeInt);
            // A negative value is sent as its two's-complement bit pattern, and DecodeBody casts
            // it back to int32.
            PutU32(out, static_cast<std::uint32_t>(std::get<std::int32_t>(p.value)));
        }
    }
    std::string length;
    // For "CHECK_ALIVE" with no parameters the body is 14 bytes, so the header becomes 00 00 00
    // 0E.
    PutU32(length, static_cast<std::uint32_t>(out.size() - kFrameHeaderSize));
    out.replace(0, kFrameHeaderSize, length);
    return out;
}

Error DecodeBody(std::string_view body, Message& out)
{
    if (body.empty())
        return Error::EmptyFrame;
    if (body.size() > kMaxFrameBody)
        return Error::FrameTooLarge;
    Reader r(body);
    Message message;

    // The body was checked to be non-empty, so its first byte exists without a Has(1) check.
    const std::size_t nameSize = r.Uint(1);
    if (!r.Has(nameSize))
        return Error::Truncated;
    message.name = r.Bytes(nameSize);
    if (!IsValidName(message.name))
        return Error::BadName;

    if (!r.Has(2))
        return Error::Truncated;
    const std::size_t count = r.Uint(2);
    if (count > kMaxParams)
        return Error::TooManyParams;
    message.params.reserve(count);

    for (std::size_t i = 0; i < count; ++i)
    {
        if (!r.Has(1))
            return Error::Truncated;
        const std::size_t keySize = r.Uint(1);
        if (!r.Has(keySize))
            return Error::Truncated;
        std::string_view key = r.Bytes(keySize);
        if (!IsValidName(key))
            return Error::BadKey;
        // The key is checked against the parameters already parsed, so the second occurrence is
        // rejected.
        if (message.Has(key))
            return Error::DuplicateKey;
        if (!r.Has(1))
            return Error::Truncated;
        const std::uint8_t type = static_cast<std::uint8_t>(r.Uint(1));
        if (type == kTypeInt)
        {
            if (!r.Has(4))
                return Error::Truncated;
            message.params.push_back(Param{std::string(key), static_cast<std::int32_t>(r.Uint(4))});
        }
        else if (type == kTypeText)
        {
            if (!r.Has(2))
                return Error::Truncated;
            const std::size_t textSize = r.Uint(2);
            if (!r.Has(textSize))
                return Error::Truncated;
            std::string_view text = r.Bytes(textSize);
            if (!IsValidUtf8(text))
                return Error::BadText;
            message.params.push_back(Param{std::string(key), std::string(text)});
        }
        else
            return Error::UnknownType;
    }
    // Every declared parameter has been read; any bytes left over reject the whole frame.
    if (!r.AtEnd())
        return Error::TrailingBytes;
    // out is assigned only on success and left as it was on any error.
    out = std::move(message);
    return Error::None;
}

void Decoder::Feed(std::string_view bytes)
{
    // Once a frame has failed, the decoder ignores all further input.
    if (m_error != Error::None)
        return;
    // Drop what was consumed before the buffer grows, so it stays near one frame plus one read.
    if (m_nPos > 0)
    {
        // Erasing the consumed prefix shifts the buffer, so m_nPos is reset along with it.
        m_buffer.erase(0, m_nPos);
        m_nPos = 0;
    }
    m_buffer.append(bytes);
}

Decoder::Status Decoder::Fail(Error error)
{
    m_error = error;
    // Clears the buffered bytes so a failed decoder holds no leftover input.
    m_buffer.clear();
    m_nPos = 0;
    return Status::Failed;
}

Decoder::Status Decoder::Next(Message& out)
{
    if (m_error != Error::None)
        return Status::Failed;
    std::string_view pending = std::string_view(m_buffer).substr(m_nPos);

    if (!m_bHelloDone)
    {
        // Judge the magic as soon as its bytes arrive, so that a stranger is turned away at once.
        const std::size_t seen = std::min(pending.size(), sizeof kMagic);
        // Only the bytes seen so far are compared: a peer whose first byte is 'G' fails on that
        // byte without waiting for the full hello.
        if (pending.substr(0, seen) != std::string_view(kMagic, seen))
            return Fail(Error::BadHello);
        if (pending.size() < kHelloSize)
            return Status::NeedMore;
        Reader r(pending.substr(sizeof kMagic, 4));
        const std::uint16_t major = static_cast<std::uint16_t>(r.Uint(2));
        // The peer's minor version is recorded, but only the major version has to match.
        m_nPeerMinor = static_cast<std::uint16_t>(r.Uint(2));
        if (major != kVersionMajor)
            return Fail(Error::VersionMismatch);
        m_bHelloDone = true;
        m_nPos += kHelloSize;
        pending.remove_prefix(kHelloSize);
    }

    if (pending.size() < kFrameHeaderSize)
        return Status::NeedMore;
    const std::uint32_t length = ReadU32(pending, 0);
    // A zero length is rejected from the header alone, before any body bytes arrive.
    if (length == 0)
        return Fail(Error::EmptyFrame);
    if (length > kMaxFrameBody)
        return Fail(Error::FrameTooLarge);
    // Waits until the entire body has arrived; nothing is consumed until then.
    if (pending.size() - kFrameHeaderSize < length)
        return Status::NeedMore;
    const Error error = DecodeBody(pending.substr(kFrameHeaderSize, length), out);
    if (error != Error::None)
        return Fail(error);
    // Moves past the frame, and Feed erases the consumed bytes when it next appends, so the next
    // Next starts at the following frame.
    m_nPos += kFrameHeaderSize + length;
    return Status::Message;
}

} // namespace protocol
