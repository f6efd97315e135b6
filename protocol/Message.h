#pragma once
// One message of the host protocol: a name and its typed parameters, in the order they were set.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace protocol
{

struct Param
{
    std::string key;                               // UTF-8, unique within a message
    std::variant<std::int32_t, std::string> value; // a 32-bit integer or a UTF-8 text

    bool operator==(const Param&) const = default;
};

struct Message
{
    std::string name; // UTF-8, e.g. "DOOR_WORKMODE"
    std::vector<Param> params;

    Message() = default;
    explicit Message(std::string messageName) : name(std::move(messageName)) {}

    // Setting a key that is already there replaces its value (and type) in place, so a key is
    // never sent twice and the order of first setting is kept.
    Message& SetInt(std::string_view key, std::int32_t value);
    Message& SetText(std::string_view key, std::string_view value);

    const Param* Find(std::string_view key) const;
    bool Has(std::string_view key) const { return Find(key) != nullptr; }
    // A missing key, or a key of the other type, reads as 0 or as an empty text.
    std::int32_t GetInt(std::string_view key) const;
    std::string_view GetText(std::string_view key) const;

    bool operator==(const Message&) const = default;
};

} // namespace protocol
