// libFuzzer target for the stream decoder. Beyond "no crash, no sanitizer report" it checks that
// the pieces in which bytes arrive change nothing, and that every decoded message encodes back
// into a frame that decodes to the same message.
#include "protocol/Codec.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace
{

struct Outcome
{
    std::vector<protocol::Message> messages;
    protocol::Error error = protocol::Error::None;
};

Outcome Decode(std::string_view bytes, std::size_t chunk)
{
    protocol::Decoder decoder;
    Outcome outcome;
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
    {
        decoder.Feed(bytes.substr(at, chunk));
        protocol::Message m;
        protocol::Decoder::Status status;
        while ((status = decoder.Next(m)) == protocol::Decoder::Status::Message)
            outcome.messages.push_back(m);
        if (status == protocol::Decoder::Status::Failed)
        {
            outcome.error = decoder.error();
            break;
        }
    }
    return outcome;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Outcome whole = Decode(bytes, size + 1);
    const Outcome single = Decode(bytes, 1);
    Require(whole.messages == single.messages);
    Require(whole.error == single.error);

    for (const protocol::Message& m : whole.messages)
    {
        Require(protocol::Check(m) == protocol::Error::None);
        protocol::Message again;
        const std::string frame = protocol::Encode(m);
        Require(protocol::DecodeBody(std::string_view(frame).substr(protocol::kFrameHeaderSize), again) ==
                protocol::Error::None);
        Require(again == m);
    }
    return 0;
}
