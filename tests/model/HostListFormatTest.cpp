// The host list file's bytes: exact layouts, the round trip, and what a reader makes of damaged files.
#include "model/HostListFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// 8 bytes, little-endian, in two's complement. For example, 9987 gives 03 27 00 00 00 00 00 00 and
// -2 gives FE followed by seven FF bytes.
Bytes Integer(int64_t value)
{
    Bytes out;
    for (int shift = 0; shift < 64; shift += 8)
        out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> shift));
    return out;
}

// UTF-16 little-endian units, then a zero unit. So u"a" gives 'a',0,0,0 and an empty text gives
// just 0,0.
Bytes Text(const std::u16string& text)
{
    Bytes out;
    for (char16_t unit : text)
    {
        out.push_back(static_cast<uint8_t>(unit));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    out.insert(out.end(), {0, 0});
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A record is the id, then name, user, password and address as texts, then the port. Record(1,
// u"a", 1) is 8+4+10+14+18+8 = 62 bytes.
Bytes Record(int64_t id, const std::u16string& name, int64_t port)
{
    return Concat(
        {Integer(id), Text(name), Text(u"user"), Text(u"secret"), Text(u"10.0.0.1"), Integer(port)});
}

// Uses the same fixed user, password and address as Record, so a record read from Record bytes
// compares equal to Host with the same id, name and port.
HostListRecord Host(int32_t id, std::u16string name, int32_t port)
{
    return {id, std::move(name), u"user", u"secret", u"10.0.0.1", port};
}
} // namespace

TEST(HostListFormat, EmptyListIsSixteenBytes)
{
    // Two 8-byte integers: a leading 1, then the count 0.
    EXPECT_EQ(WriteHostList({}), Concat({Integer(1), Integer(0)}));
}

TEST(HostListFormat, OneHostIsFortyTwoBytes)
{
    const Bytes written = WriteHostList({{1, u"", u"a", u"", u"", 9987}});
    const Bytes expected =
        Concat({Integer(1), Integer(1), Integer(1), {0, 0}, {'a', 0, 0, 0}, {0, 0}, {0, 0}, Integer(9987)});
    // 16 bytes of header, 8 for the id, 2 for the empty name, 4 for "a", 2 and 2 for the empty
    // password and address, and 8 for the port.
    EXPECT_EQ(written.size(), 42u);
    EXPECT_EQ(written, expected);
}

TEST(HostListFormat, RoundTripKeepsIdsTextsAndPorts)
{
    const std::vector<HostListRecord> hosts = {
        {0, u"", u"", u"", u"", 0},
        {1, u"Zürich – Tor 1", u"opérateur", u"pässwörd", u"host.example", 9987},
        // A character outside the basic plane is a surrogate pair: two units, both kept.
        {INT_MAX, u"\U0001F512 locked", u"\u0645\u0634\u063A\u0644", u"p\U00010000w", u"::1", 65535},
        {7, u"negative port", u"u", u"p", u"a", -5},
        {8, u"out of range", u"u", u"p", u"a", 70000},
    };
    // Ports are not limited to 0 to 65535: -5 and 70000 come back unchanged.
    EXPECT_EQ(ReadHostList(WriteHostList(hosts)), hosts);
}

TEST(HostListFormat, IntegersAreWrittenSignExtendedAndReadByTheirLow32Bits)
{
    const Bytes negative = WriteHostList({Host(-2, u"n", -1)});
    // Bytes 16 to 23 hold the first record's id. -2 is written with all high bytes set, not as
    // 0x00000000FFFFFFFE.
    EXPECT_EQ(Bytes(negative.begin() + 16, negative.begin() + 24), Integer(-2));

    // High halves that no writer produces are ignored, in the count as in every field.
    const Bytes file = Concat({Integer(0x7777'0000'0000'0001), Integer(0x1'0000'0001),
                               Record(0x5'0000'0003, u"a", 0xFFFF'0000'0000'2703)});
    // The count's low half is 1, the id's is 3, and the port's is 0x2703, which is 9987.
    EXPECT_EQ(ReadHostList(file), (std::vector<HostListRecord>{Host(3, u"a", 9987)}));
}

TEST(HostListFormat, CountDecidesHowManyRecordsAreRead)
{
    const Bytes two = Concat({Record(1, u"a", 1), Record(2, u"b", 2)});
    const struct
    {
        int64_t count;
        size_t expected;
    } cases[] = {{0, 0}, {-1, 0}, {0xFFFF'FFFF, 0}, {1, 1}, {2, 2}, {3, 2}, {INT_MAX, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadHostList(Concat({Integer(1), Integer(c.count), two})).size(), c.expected) << c.count;
}

TEST(HostListFormat, DuplicatesAndNegativeIdsAreRecordsLikeAnyOther)
{
    // What they mean for the host map is the loader's business; the format hands them all over.
    const Bytes file = Concat(
        {Integer(1), Integer(3), Record(4, u"first", 1), Record(-4, u"neg", 2), Record(4, u"second", 3)});
    EXPECT_EQ(ReadHostList(file), (std::vector<HostListRecord>{Host(4, u"first", 1), Host(-4, u"neg", 2),
                                                               Host(4, u"second", 3)}));
}

TEST(HostListFormat, AFileCutAnywhereGivesItsCompleteRecordsAndNoMore)
{
    const std::vector<HostListRecord> hosts = {Host(1, u"Nord", 9987), Host(2, u"S\u00fcd", 9988)};
    const Bytes file = WriteHostList(hosts);
    // "Nord" takes 10 bytes, so the first record is 8+10+10+14+18+8 = 68 bytes and ends at 84.
    const size_t firstEnd = 16 + Record(1, u"Nord", 9987).size();
    ASSERT_EQ(file.size(), firstEnd + Record(2, u"S\u00fcd", 9988).size());
    for (size_t cut = 0; cut <= file.size(); ++cut)
    {
        // A cut exactly at firstEnd already yields the first record. Any cut short of the file's
        // end loses the second.
        const size_t complete = cut == file.size() ? 2 : cut >= firstEnd ? 1 : 0;
        const std::vector<HostListRecord> read = ReadHostList(std::span(file.data(), cut));
        EXPECT_EQ(read, std::vector<HostListRecord>(hosts.begin(), hosts.begin() + complete))
            << "cut " << cut;
    }
}

TEST(HostListFormat, DamagedTextsEndTheReading)
{
    const Bytes good = Record(1, u"ok", 1);
    const struct
    {
        const char* what;
        Bytes tail;
    } cases[] = {
        {"text without a terminator up to the end", Concat({Integer(2), Bytes(4001, 'x')})},
        {"odd byte where a unit should end", Concat({Integer(2), {'a', 0, 'b'}})},
        {"port cut after the texts",
         Concat({Integer(2), Text(u"n"), Text(u"u"), Text(u"p"), Text(u"a"), {1, 2}})},
    };
    for (const auto& c : cases)
    {
        const Bytes file = Concat({Integer(1), Integer(2), good, c.tail});
        EXPECT_EQ(ReadHostList(file),
                  (std::vector<HostListRecord>{{1, u"ok", u"user", u"secret", u"10.0.0.1", 1}}))
            << c.what;
    }
    // A header without its count reads as no records, and so does empty input.
    EXPECT_TRUE(ReadHostList(Integer(1)).empty());
    EXPECT_TRUE(ReadHostList({}).empty());
}

// A host name that came from a host may hold a zero unit. Written whole, it would end the name early
// for every reader and shift the user ID into the name's place, the password into the user ID's...
TEST(HostListFormat, TextIsWrittenUpToItsFirstZeroUnit)
{
    // The length 10 keeps the zero unit and "back" inside the string. Only "front" is written, so
    // the record's other texts and the next record stay in their places.
    const HostListRecord host{3, std::u16string(u"front\0back", 10), u"user", u"secret", u"10.0.0.1", 9987};
    const std::vector<HostListRecord> read = ReadHostList(WriteHostList({host, Host(4, u"next", 1)}));
    EXPECT_EQ(read, (std::vector<HostListRecord>{{3, u"front", u"user", u"secret", u"10.0.0.1", 9987},
                                                 Host(4, u"next", 1)}));
}
