/*
 * Tests the wire codec from both ends: Encode and Hello build bytes, a Decoder fed in pieces turns
 * them back into Messages, and Check names why a message cannot be sent. A stream is one
 * eight-byte hello followed by length-prefixed frames. Each stream is fed whole, byte by byte and
 * in sevens, because the decoder must give the same messages and error however the bytes are
 * split. Hostile streams must end in their own Error, a failed decoder stays failed, and the size
 * and count limits hold for encoder and decoder alike.
 */
#include "protocol/Catalogue.h"
#include "protocol/Codec.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using protocol::Decoder;
using protocol::Error;
using protocol::Message;

namespace
{

// What a decoder made of a stream: the messages in order, and the error it ended with (or None).
struct Outcome
{
    std::vector<Message> messages;
    // Stays None when the bytes simply run out, even mid-frame, since needing more is not a
    // failure.
    Error error = Error::None;
};

// Feeds `bytes` in pieces of `chunk` bytes (0: all at once), draining the decoder after each piece.
Outcome DecodeStream(const std::string& bytes, std::size_t chunk = 0)
{
    Decoder decoder;
    Outcome outcome;
    // A chunk one longer than the stream makes the loop below feed everything in a single piece.
    if (chunk == 0)
        chunk = bytes.size() + 1;
    // The at == 0 clause makes an empty stream still feed once and call Next, so the empty prefix
    // is checked too; min keeps substr from starting past the end.
    for (std::size_t at = 0; at < bytes.size() || at == 0; at += chunk)
    {
        decoder.Feed(std::string_view(bytes).substr(std::min(at, bytes.size()), chunk));
        Message m;
        Decoder::Status status;
        // One piece may complete several frames, so every ready message is drained before the next
        // piece is fed.
        while ((status = decoder.Next(m)) == Decoder::Status::Message)
            outcome.messages.push_back(m);
        // After a failure the decoder stays failed, so later pieces could add nothing.
        if (status == Decoder::Status::Failed)
        {
            outcome.error = decoder.error();
            break;
        }
    }
    return outcome;
}

// Four bytes, most significant first; each cast keeps only the low byte, so U32(14) gives 00 00 00
// 0E and U32(65537) gives 00 01 00 01.
std::string U32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// Wraps any body, well formed or not, in the four-byte length header the decoder reads first.
std::string Frame(const std::string& body)
{
    return U32(static_cast<std::uint32_t>(body.size())) + body;
}

// The text holds multi-byte UTF-8 sequences, so texts must survive byte for byte.
Message Sample()
{
    return Message(protocol::names::kDoorParam)
        .SetInt("C_ID", 3)
        .SetInt("D_ID", 0)
        .SetText("D_NAME", "Tür Nord \xe2\x86\x92 \xf0\x9f\x9a\xaa")
        .SetInt("D_WORKMODE", 6);
}

std::vector<Message> RoundTripCases()
{
    std::vector<Message> cases;
    cases.push_back(Message(protocol::names::kCheckAlive));
    cases.push_back(Sample());
    // The int32 ends and -1 check that the sign survives the four-byte big-endian form.
    cases.push_back(Message("EXTREMES").SetInt("MIN", INT_MIN).SetInt("MAX", INT_MAX).SetInt("NEG", -1));
    // Texts carry their length, so an embedded NUL must not end one.
    cases.push_back(Message("TEXTS").SetText("EMPTY", "").SetText("NUL", std::string("a\0b", 3)));
    // 255 bytes is the most a one-byte name or key length can say, and 256 is refused below; a
    // 65000-byte text still fits the body limit.
    cases.push_back(Message(std::string(255, 'N')).SetText(std::string(255, 'K'), std::string(65000, 'v')));
    Message many("MANY");
    // 256 parameters is the most allowed; 257 fails with TooManyParams.
    for (int i = 0; i < 256; ++i)
        many.SetInt("K" + std::to_string(i), i);
    cases.push_back(many);
    return cases;
}

TEST(ProtocolCodec, RoundTripsWholeByteByByteAndNeverEarly)
{
    for (const Message& message : RoundTripCases())
    {
        SCOPED_TRACE(message.name.substr(0, 20));
        const std::string frame = protocol::Encode(message);
        // Encode returns an empty string for any message it refuses, so a non-empty frame means
        // the message passed Check.
        ASSERT_FALSE(frame.empty());
        const std::string stream = protocol::Hello() + frame;

        for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{7}})
        {
            Outcome outcome = DecodeStream(stream, chunk);
            EXPECT_EQ(outcome.error, Error::None);
            ASSERT_EQ(outcome.messages.size(), 1u);
            EXPECT_EQ(outcome.messages[0], message);
        }
        // Every strict prefix is incomplete, never an error and never a message.
        if (stream.size() < 2000)
            for (std::size_t n = 0; n < stream.size(); ++n)
            {
                // Each prefix decodes from scratch, making this check quadratic in the stream's
                // length, which is why streams of 2000 bytes or more skip it.
                Outcome outcome = DecodeStream(stream.substr(0, n));
                EXPECT_EQ(outcome.error, Error::None) << n;
                EXPECT_TRUE(outcome.messages.empty()) << n;
            }
    }
}

TEST(ProtocolCodec, WireLayoutIsExactlyAsDocumented)
{
    // From the version tests, byte 5 of the hello is the major version, which must be 1, and byte
    // 7 the minor, which may be newer.
    EXPECT_EQ(protocol::Hello(), std::string("KHP\0\0\1\0\0", 8));
    // Body length 0x0E = 14: one name-length byte 0x0B, the eleven name bytes and a two-byte zero
    // count. The literal is split after \x0b because a hex escape would otherwise swallow the
    // following C.
    EXPECT_EQ(protocol::Encode(Message("CHECK_ALIVE")), std::string("\0\0\0\x0e\x0b"
                                                                    "CHECK_ALIVE\0\0",
                                                                    18));
    const std::string body = std::string("\x01Q\0\x02", 4) + "\x01I\x01\xff\xff\xff\xfe" +
                             std::string("\x01T\x02\0\x03h\xc3", 7) + "\xa9";
    EXPECT_EQ(protocol::Encode(Message("Q").SetInt("I", -2).SetText("T", "h\xc3\xa9")), Frame(body));
}

TEST(ProtocolCodec, SeveralFramesInOnePieceComeOutInOrder)
{
    const Message a("A"), b = Sample(), c = Message("C").SetText("X", "y");
    const std::string stream =
        protocol::Hello() + protocol::Encode(a) + protocol::Encode(b) + protocol::Encode(c);
    // All three frames arrive in one Feed and must come out in the order they were encoded.
    Outcome outcome = DecodeStream(stream);
    EXPECT_EQ(outcome.messages, (std::vector<Message>{a, b, c}));
}

struct BadStream
{
    const char* what;
    std::string bytes; // after a good hello unless it starts with its own
    Error error;
    // Set when the case replaces the hello, so hello and version errors can be reached.
    bool ownHello = false;
};

std::vector<BadStream> BadStreams()
{
    // Parts for the bodies below: the one-byte-long name M, a big-endian count of 0 or 1, and an
    // integer parameter K = 5 of type 1.
    const std::string name = std::string("\x01", 1) + "M";
    const std::string noParams = name + std::string("\0\0", 2);
    const std::string oneParam = name + std::string("\0\1", 2);
    const std::string intParam = std::string("\x01K\x01\0\0\0\x05", 7);
    // Header-only cases end after the length, so the length alone must decide the error; the count
    // bytes 01 01 in the parameter case read as 257.
    return {
        {"http request instead of hello", "GET / HTTP/1.1\r\n\r\n", Error::BadHello, true},
        {"bad magic", std::string("KHQ\0\0\1\0\0", 8), Error::BadHello, true},
        {"major version 2", std::string("KHP\0\0\2\0\0", 8), Error::VersionMismatch, true},
        {"major version 0", std::string("KHP\0\0\0\0\7", 8), Error::VersionMismatch, true},
        {"empty frame", U32(0), Error::EmptyFrame},
        {"body one over the limit", U32(65537), Error::FrameTooLarge},
        {"body length all ones", U32(0xFFFFFFFF), Error::FrameTooLarge},
        {"empty name", Frame(std::string("\0\0\0", 3)), Error::BadName},
        {"name with a control character", Frame(std::string("\x02M\n\0\0", 5)), Error::BadName},
        {"name with DEL", Frame(std::string("\x01\x7f\0\0", 4)), Error::BadName},
        {"name not UTF-8", Frame(std::string("\x01\xff\0\0", 4)), Error::BadName},
        {"name longer than the body", Frame(std::string("\x09MM", 3)), Error::Truncated},
        {"count missing", Frame(name), Error::Truncated},
        {"count cut in half", Frame(name + std::string("\0", 1)), Error::Truncated},
        {"more than 256 parameters", Frame(name + std::string("\x01\x01", 2)), Error::TooManyParams},
        {"parameter missing", Frame(oneParam), Error::Truncated},
        {"empty key", Frame(oneParam + std::string("\0\x01\0\0\0\0", 6)), Error::BadKey},
        {"key with a control character", Frame(oneParam + std::string("\x01\x1b\x01\0\0\0\0", 7)),
         Error::BadKey},
        {"key longer than the body", Frame(oneParam + std::string("\x05K", 2)), Error::Truncated},
        {"type missing", Frame(oneParam + std::string("\x01K", 2)), Error::Truncated},
        {"type 0", Frame(oneParam + std::string("\x01K\0\0\0\0\0", 7)), Error::UnknownType},
        {"type 3", Frame(oneParam + std::string("\x01K\x03\0\0\0\0", 7)), Error::UnknownType},
        {"integer cut short", Frame(oneParam + std::string("\x01K\x01\0\0", 5)), Error::Truncated},
        {"text length cut short", Frame(oneParam + std::string("\x01K\x02\0", 4)), Error::Truncated},
        {"text longer than the body", Frame(oneParam + std::string("\x01K\x02\0\x09xy", 7)),
         Error::Truncated},
        {"text overlong NUL", Frame(oneParam + std::string("\x01K\x02\0\x02\xc0\x80", 7)), Error::BadText},
        {"text surrogate", Frame(oneParam + std::string("\x01K\x02\0\x03\xed\xa0\x80", 8)), Error::BadText},
        {"text above U+10FFFF", Frame(oneParam + std::string("\x01K\x02\0\x04\xf4\x90\x80\x80", 9)),
         Error::BadText},
        {"text lone continuation byte", Frame(oneParam + std::string("\x01K\x02\0\x01\x80", 6)),
         Error::BadText},
        {"text cut inside a sequence", Frame(oneParam + std::string("\x01K\x02\0\x02h\xe2", 7)),
         Error::BadText},
        {"duplicate key", Frame(name + std::string("\0\2", 2) + intParam + intParam), Error::DuplicateKey},
        {"bytes after the last parameter", Frame(noParams + "x"), Error::TrailingBytes},
        {"good frame then a bad one", protocol::Encode(Message("OK")) + U32(0), Error::EmptyFrame},
    };
}

TEST(ProtocolCodec, HostileStreamsFailWithTheirErrorWhateverThePieces)
{
    for (const BadStream& bad : BadStreams())
    {
        SCOPED_TRACE(bad.what);
        const std::string stream = bad.ownHello ? bad.bytes : protocol::Hello() + bad.bytes;
        // Whole and byte by byte must end in the same error, so no error may depend on where a
        // piece ended.
        for (std::size_t chunk : {std::size_t{0}, std::size_t{1}})
        {
            Outcome outcome = DecodeStream(stream, chunk);
            EXPECT_EQ(outcome.error, bad.error) << protocol::ErrorText(outcome.error);
            // Only the good frame of the last case may come out before its failure.
            for (const Message& m : outcome.messages)
                EXPECT_EQ(m.name, "OK");
        }
    }
}

TEST(ProtocolCodec, FailureIsFinal)
{
    Decoder decoder;
    decoder.Feed(protocol::Hello() + U32(0) + protocol::Encode(Message("LATER")));
    Message m("UNTOUCHED");
    // The empty frame fails before the already buffered LATER frame is reached, and the failed
    // Next leaves m as it was.
    EXPECT_EQ(decoder.Next(m), Decoder::Status::Failed);
    decoder.Feed(protocol::Encode(Message("MORE")));
    EXPECT_EQ(decoder.Next(m), Decoder::Status::Failed);
    EXPECT_EQ(decoder.error(), Error::EmptyFrame);
    EXPECT_EQ(m.name, "UNTOUCHED");
    EXPECT_FALSE(decoder.midFrame());
}

TEST(ProtocolCodec, LimitsHoldOnBothSides)
{
    // The largest body is accepted; one byte more is refused by the encoder.
    const std::size_t overhead = 1 + 1 + 2 + 1 + 1 + 1 + 2; // name, count, then one text parameter
    // Overhead is 9 bytes: name length and L, two count bytes, key length and T, a type byte and
    // two text-length bytes, so the text fills the body exactly.
    const Message largest = Message("L").SetText("T", std::string(protocol::kMaxFrameBody - overhead, 'a'));
    const std::string frame = protocol::Encode(largest);
    ASSERT_EQ(frame.size(), protocol::kFrameHeaderSize + protocol::kMaxFrameBody);
    EXPECT_EQ(DecodeStream(protocol::Hello() + frame).messages.size(), 1u);

    const Message tooLarge =
        Message("L").SetText("T", std::string(protocol::kMaxFrameBody - overhead + 1, 'a'));
    Message tooLongText = Message("L").SetText("T", std::string(protocol::kMaxTextSize + 1, 'a'));
    Message tooMany("M");
    // 0 to 256 inclusive makes 257 parameters, one over the limit.
    for (int i = 0; i <= 256; ++i)
        tooMany.SetInt("K" + std::to_string(i), i);
    Message duplicate("D");
    // Assigned directly, because a second SetInt on K would replace the first rather than add
    // another.
    duplicate.params = {{"K", 1}, {"K", 2}};

    const struct
    {
        const char* what;
        Message message;
        Error error;
    } refused[] = {
        {"body over the limit", tooLarge, Error::FrameTooLarge},
        {"text over 65535 bytes", tooLongText, Error::BadText},
        {"text not UTF-8", Message("T").SetText("T", "\xc3"), Error::BadText},
        {"257 parameters", tooMany, Error::TooManyParams},
        {"empty name", Message(""), Error::BadName},
        {"name of 256 bytes", Message(std::string(256, 'N')), Error::BadName},
        {"key with a newline", Message("N").SetInt("A\nB", 1), Error::BadKey},
        {"duplicate key", duplicate, Error::DuplicateKey},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.what);
        // Check names the reason, and Encode refuses the same message by returning an empty
        // string.
        EXPECT_EQ(protocol::Check(r.message), r.error);
        EXPECT_EQ(protocol::Encode(r.message), "");
    }
}

TEST(ProtocolCodec, HelloIsConsumedOnceAndNewerMinorIsAccepted)
{
    Decoder decoder;
    // A hello with minor version 7 and no frames yields no message, yet is consumed and its minor
    // kept.
    decoder.Feed(std::string("KHP\0\0\1\0\x07", 8));
    Message m;
    EXPECT_EQ(decoder.Next(m), Decoder::Status::NeedMore);
    EXPECT_TRUE(decoder.helloDone());
    EXPECT_EQ(decoder.peerMinor(), 7);
    EXPECT_FALSE(decoder.midFrame());

    const std::string frame = protocol::Encode(Sample());
    // Five bytes cover the length and one body byte, leaving the decoder mid-frame until the rest
    // arrives.
    decoder.Feed(frame.substr(0, 5));
    EXPECT_EQ(decoder.Next(m), Decoder::Status::NeedMore);
    EXPECT_TRUE(decoder.midFrame());
    decoder.Feed(frame.substr(5));
    EXPECT_EQ(decoder.Next(m), Decoder::Status::Message);
    EXPECT_FALSE(decoder.midFrame());
    EXPECT_EQ(m, Sample());
}

TEST(ProtocolMessage, SettingAKeyAgainReplacesItInPlaceAndMissingKeysReadAsZeroOrEmpty)
{
    Message m("REMOTEMONITOR_LOGIN");
    m.SetInt("VERSION", 1).SetText("USERNAME", "a").SetText("PASSWORD", "").SetInt("BREVANT_TYPE", 1);
    // Setting a key again keeps its first position; USERNAME also changes from text to integer.
    m.SetInt("VERSION", 67306752).SetInt("USERNAME", 5);
    ASSERT_EQ(m.params.size(), 4u);
    EXPECT_EQ(m.params[0].key, "VERSION");
    EXPECT_EQ(m.GetInt("VERSION"), 67306752);
    EXPECT_EQ(m.params[1].key, "USERNAME");
    EXPECT_EQ(m.GetInt("USERNAME"), 5);
    EXPECT_EQ(m.GetText("USERNAME"), ""); // now an integer: reads as empty text
    EXPECT_EQ(m.GetInt("PASSWORD"), 0);   // a text: reads as 0
    EXPECT_TRUE(m.Has("PASSWORD"));
    EXPECT_EQ(m.GetInt("R_RESULT"), 0);
    EXPECT_EQ(m.GetText("R_GUID"), "");
    EXPECT_EQ(m.GetInt("version"), 0); // keys match exactly
}

} // namespace
