/*
 * Implements Message's parameter access over the params vector. Each setter finds a key by linear
 * scan, then either overwrites that Param's variant in place or appends a new Param. Each getter
 * returns the stored value only when the variant holds the requested type.
 */
#include "protocol/Message.h"

namespace protocol
{

namespace
{
// Returns the first Param whose key matches exactly (case-sensitive), or nullptr. The Param is
// mutable, so both setters can replace its value without a second lookup.
Param* FindMutable(std::vector<Param>& params, std::string_view key)
{
    for (Param& p : params)
        if (p.key == key)
            return &p;
    return nullptr;
}
} // namespace

Message& Message::SetInt(std::string_view key, std::int32_t value)
{
    if (Param* p = FindMutable(params, key))
        p->value = value;
    else
        params.push_back(Param{std::string(key), value});
    return *this;
}

Message& Message::SetText(std::string_view key, std::string_view value)
{
    if (Param* p = FindMutable(params, key))
        p->value = std::string(value);
    else
        params.push_back(Param{std::string(key), std::string(value)});
    return *this;
}

const Param* Message::Find(std::string_view key) const
{
    for (const Param& p : params)
        if (p.key == key)
            return &p;
    return nullptr;
}

std::int32_t Message::GetInt(std::string_view key) const
{
    const Param* p = Find(key);
    if (!p)
        return 0;
    // get_if yields null when the variant holds text, so a text parameter read as an int gives 0,
    // exactly like a missing key.
    const auto* value = std::get_if<std::int32_t>(&p->value);
    return value ? *value : 0;
}

std::string_view Message::GetText(std::string_view key) const
{
    const Param* p = Find(key);
    if (!p)
        return {};
    const auto* value = std::get_if<std::string>(&p->value);
    return value ? std::string_view(*value) : std::string_view();
}

} // namespace protocol
