/*
 * Writes and parses the host list bytes. WriteHostList appends the header, the count and each
 * record's fields through PutInteger and PutText. ReadHostList walks the same order with a
 * FieldReader, whose position moves past a field only once the field is whole. It keeps every
 * record that ReadRecord completes and stops at the first one it cannot.
 */
#include "model/HostListFormat.h"

#include <optional>

namespace
{
void PutInteger(std::vector<uint8_t>& out, int32_t value)
{
    // Sign-extending through int64_t writes -1 as eight 0xFF bytes and 5 as 05 followed by seven
    // zero bytes, least significant byte first.
    const auto wide = static_cast<uint64_t>(static_cast<int64_t>(value));
    for (int shift = 0; shift < 64; shift += 8)
        out.push_back(static_cast<uint8_t>(wide >> shift));
}

void PutText(std::vector<uint8_t>& out, const std::u16string& text)
{
    for (char16_t unit : text)
    {
        if (unit == 0)
            break;
        out.push_back(static_cast<uint8_t>(unit));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    // These two zero bytes are the one zero unit that ends the field, so an empty text is just
    // these two bytes.
    out.push_back(0);
    out.push_back(0);
}

// Takes fields from the front of the bytes; an empty answer means the bytes ended inside the field.
class FieldReader
{
public:
    explicit FieldReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    // The low 32 bits of an 8-byte integer.
    std::optional<int32_t> Integer()
    {
        // m_at never passes the size, so this subtraction cannot wrap; fewer than 8 bytes left
        // means the integer is cut short.
        if (m_bytes.size() - m_at < 8)
            return std::nullopt;
        uint32_t low = 0;
        for (int i = 0; i < 4; ++i)
            low |= static_cast<uint32_t>(m_bytes[m_at + i]) << (8 * i);
        m_at += 8;
        return static_cast<int32_t>(low);
    }

    std::optional<std::u16string> Text()
    {
        std::u16string text;
        // Scans with a local position and commits m_at only on finding the zero unit; an odd
        // trailing byte or a missing terminator gives no text.
        for (size_t at = m_at; m_bytes.size() - at >= 2; at += 2)
        {
            const auto unit = static_cast<char16_t>(m_bytes[at] | (m_bytes[at + 1] << 8));
            if (unit == 0)
            {
                m_at = at + 2;
                return text;
            }
            text.push_back(unit);
        }
        return std::nullopt;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};

std::optional<HostListRecord> ReadRecord(FieldReader& in)
{
    HostListRecord record;
    const auto id = in.Integer();
    if (!id)
        return std::nullopt;
    record.id = *id;
    for (std::u16string* text : {&record.name, &record.user, &record.password, &record.address})
    {
        auto read = in.Text();
        // Any field cut short drops the whole record, so a partly read host never reaches the
        // list.
        if (!read)
            return std::nullopt;
        *text = std::move(*read);
    }
    const auto port = in.Integer();
    if (!port)
        return std::nullopt;
    record.port = *port;
    return record;
}
} // namespace

std::vector<uint8_t> WriteHostList(const std::vector<HostListRecord>& records)
{
    std::vector<uint8_t> out;
    PutInteger(out, 1);
    PutInteger(out, static_cast<int32_t>(records.size()));
    for (const HostListRecord& record : records)
    {
        PutInteger(out, record.id);
        PutText(out, record.name);
        PutText(out, record.user);
        PutText(out, record.password);
        PutText(out, record.address);
        PutInteger(out, record.port);
    }
    return out;
}

std::vector<HostListRecord> ReadHostList(std::span<const uint8_t> bytes)
{
    FieldReader in(bytes);
    std::vector<HostListRecord> records;
    const auto header = in.Integer();
    const auto count = in.Integer();
    // Bytes too short to hold both the header and the count give an empty list.
    if (!header || !count)
        return records;
    // The count is not trusted for a reservation: a damaged file may claim two billion hosts.
    for (int32_t i = 0; i < *count; ++i)
    {
        auto record = ReadRecord(in);
        // A record cut short ends the reading; the bytes after it are never tried as further
        // records.
        if (!record)
            break;
        records.push_back(std::move(*record));
    }
    return records;
}
