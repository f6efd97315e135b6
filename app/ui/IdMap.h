#pragma once
// IdMap: records owned by their 32-bit ids, in the order of the ids, held in one sorted array. A
// record costs its map a slot of two words instead of a tree node of its own, which counts when a
// hundred thousand doors each have one. Finding is a binary search; a record whose id is larger
// than every other (as ids come, mostly) is added at the end without moving the others. The records
// themselves stay where they are as the array grows, so pointers to them stay valid; iterators do
// not survive an insertion or an erasure.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

template <class T> class IdMap
{
public:
    using value_type = std::pair<int32_t, std::unique_ptr<T>>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return m_slots.begin(); }
    iterator end() { return m_slots.end(); }
    const_iterator begin() const { return m_slots.begin(); }
    const_iterator end() const { return m_slots.end(); }
    bool empty() const { return m_slots.empty(); }
    size_t size() const { return m_slots.size(); }
    void clear() { m_slots.clear(); }

    iterator find(int32_t id) { return Found(LowerBound(m_slots, id), m_slots.end(), id); }
    const_iterator find(int32_t id) const { return Found(LowerBound(m_slots, id), m_slots.end(), id); }

    // As std::map's: the record's place and true, or the place of the one with that id and false.
    std::pair<iterator, bool> emplace(int32_t id, std::unique_ptr<T> record)
    {
        iterator at = LowerBound(m_slots, id);
        if (at != m_slots.end() && at->first == id)
            return {at, false};
        return {m_slots.emplace(at, id, std::move(record)), true};
    }

    iterator erase(iterator at) { return m_slots.erase(at); }

private:
    template <class Slots> static auto LowerBound(Slots& slots, int32_t id)
    {
        if (slots.empty() || slots.back().first < id)
            return slots.end();
        return std::lower_bound(slots.begin(), slots.end(), id,
                                [](const value_type& slot, int32_t key) { return slot.first < key; });
    }
    template <class It> static It Found(It at, It end, int32_t id)
    {
        return at != end && at->first == id ? at : end;
    }

    std::vector<value_type> m_slots;
};
