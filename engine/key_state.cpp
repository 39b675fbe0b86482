/*
 * Keeps one installed Shift query behind a mutex; IsShiftKeyDown copies it under the lock, calls
 * it outside and answers false when none is installed.
 */
#include "engine/key_state.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_queryLock;

ShiftKeyQuery& InstalledQuery()
{
    static ShiftKeyQuery query;
    return query;
}

} // namespace

ShiftKeyQuery SetShiftKeyQuery(ShiftKeyQuery query)
{
    std::lock_guard<std::mutex> lock(g_queryLock);
    return std::exchange(InstalledQuery(), std::move(query));
}

bool IsShiftKeyDown()
{
    ShiftKeyQuery query;
    {
        std::lock_guard<std::mutex> lock(g_queryLock);
        query = InstalledQuery();
    }
    return query && query();
}
