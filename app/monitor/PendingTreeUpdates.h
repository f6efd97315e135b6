#pragma once
// The tree updates skipped while "Tree_Update" could not be had, one mark per host, controller or
// door item, to be done once the mutex is had again. Marks are keyed by the model's ids, never by
// pointers, and go when their record is deleted, so they never outnumber the model's records
// however long another process holds the mutex.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>

class PendingTreeUpdates
{
public:
    // Ids widened, so that the id after any id exists; kNone where the key stops. A host's key sorts
    // before its controllers' keys, a controller's before its doors'.
    struct Key
    {
        int64_t nHost;
        int64_t nController;
        int64_t nDoor;
        auto operator<=>(const Key&) const = default;
    };
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::min();

    void Mark(const Key& key) { m_setKeys.insert(key); }

    // For records about to be deleted: the host's marks, or only those of its devices.
    void ForgetHost(int32_t hostId, bool childrenOnly);
    void ForgetController(int32_t hostId, int32_t controllerId);
    void ForgetDoor(int32_t hostId, int32_t controllerId, int32_t doorId)
    {
        m_setKeys.erase({hostId, controllerId, doorId});
    }
    void Clear() { m_setKeys.clear(); }

    bool Empty() const { return m_setKeys.empty(); }
    size_t Size() const { return m_setKeys.size(); }
    // Takes the first mark: a host before its controllers, a controller before its doors.
    Key TakeFirst();

private:
    // From the first key at or after `from` to the last one before `to`.
    void EraseRange(const Key& from, const Key& to);

    std::set<Key> m_setKeys;
};
