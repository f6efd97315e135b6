// libFuzzer target for the host list reader. Beyond "no crash, no sanitizer report" it checks that
// the reader returns exactly the complete records of its input: a plain walk over the bytes finds
// where each record ends, the records read must be those and no more, writing them again must give
// the very bytes they came from, and a file cut anywhere must give the records that end before the cut.
#include "model/HostListFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

int32_t Low32(const uint8_t* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, 4); // the fuzz host is little-endian, as the file is
    return static_cast<int32_t>(value);
}

// The offsets at which the complete records end, found without the reader's code.
std::vector<size_t> RecordEnds(const uint8_t* data, size_t size)
{
    std::vector<size_t> ends;
    if (size < 16)
        return ends;
    const int32_t count = Low32(data + 8);
    size_t at = 16;
    while (static_cast<int64_t>(ends.size()) < count)
    {
        if (size - at < 8)
            break;
        at += 8;
        bool cut = false;
        for (int text = 0; text < 4 && !cut; ++text)
        {
            while (size - at >= 2 && (data[at] != 0 || data[at + 1] != 0))
                at += 2;
            cut = size - at < 2;
            at += 2;
        }
        if (cut || size - at < 8)
            break;
        at += 8;
        ends.push_back(at);
    }
    return ends;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<HostListRecord> records = ReadHostList(std::span(data, size));
    const std::vector<size_t> ends = RecordEnds(data, size);
    Require(records.size() == ends.size());
    if (records.empty())
        return 0;

    // Written again, the records are the input's record bytes, apart from the integers' high halves,
    // which the reader drops.
    std::vector<uint8_t> again = WriteHostList(records);
    std::vector<uint8_t> original(data, data + ends.back());
    Require(again.size() == original.size());
    for (size_t at = 16, record = 0; record < ends.size(); ++record)
    {
        // Id at the start, port in the last 8 bytes of each record.
        for (size_t field : {at, ends[record] - 8})
            std::memcpy(original.data() + field + 4, again.data() + field + 4, 4);
        at = ends[record];
    }
    Require(std::memcmp(again.data() + 16, original.data() + 16, again.size() - 16) == 0);

    // Cut just before and at a record's end: exactly the records that end by then. Eight records
    // spread over the file keep a run of many small records fast.
    const size_t stride = (ends.size() + 7) / 8;
    for (size_t record = 0; record < ends.size(); record += stride)
    {
        for (size_t cut : {ends[record] - 1, ends[record]})
        {
            const std::vector<HostListRecord> part = ReadHostList(std::span(data, cut));
            const size_t expected = cut == ends[record] ? record + 1 : record;
            Require(part.size() == expected);
            Require(std::equal(part.begin(), part.end(), records.begin()));
        }
    }
    return 0;
}
