// Large containers freed a part at a time, so that the thread that frees them answers between
// the parts.
#pragma once

#include <chrono>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

// Frees elements of the container until the time has come, looking at the clock after every
// betweenLooks of them (so that every call gets on), then, once it is empty, its own room too.
// True when nothing is left.
template <class Container>
bool FreeSomeUntil(Container& container, std::chrono::steady_clock::time_point until, int betweenLooks = 64)
{
    for (int freed = 0; !container.empty(); ++freed) {
        if (freed > 0 && freed % betweenLooks == 0 && std::chrono::steady_clock::now() >= until)
            return false;
        if constexpr (requires { container.pop_back(); })
            container.pop_back();
        else
            container.erase(container.begin());
    }
    Container().swap(container);
    return true;
}

// The ends of the runs of freed pages (see HoldFreedMemory): while freed pages are held, a
// node-based container (a hash map) is freed but for one node in every stretch of the address
// space that holds its nodes, whose contents are freed all the same. Freed once pages go back at
// once again, each of those nodes empties the last page of its run, which goes back to the system
// with the freed pages beside it in one call.
template <class Container>
class CKeptRunEnds {
public:
    // The stretch of the address space one node is kept for: what a call hands back is the run
    // of free pages around the node's page, which pages still in use bound.
    static constexpr std::uintptr_t kStretchBytes = std::uintptr_t{1} << 19;

    // As FreeSomeUntil, keeping the nodes back.
    bool FreeSomeUntil(Container& container, std::chrono::steady_clock::time_point until)
    {
        constexpr int kBetweenLooks = 64;
        for (int freed = 0; !container.empty(); ++freed) {
            if (freed > 0 && freed % kBetweenLooks == 0 && std::chrono::steady_clock::now() >= until)
                return false;
            const auto first = container.begin();
            const std::uintptr_t stretch = reinterpret_cast<std::uintptr_t>(&*first) / kStretchBytes;
            if (!m_stretches.insert(stretch).second) {
                container.erase(first);
                continue;
            }
            // The contents go now (moved out, so that their blocks are freed, not kept for reuse),
            // the node itself at the end.
            {
                [[maybe_unused]] const auto contents = std::move(first->second);
            }
            m_kept.push_back(container.extract(first));
        }
        Container().swap(container);
        std::unordered_set<std::uintptr_t>().swap(m_stretches);
        return true;
    }
    // Frees the kept nodes until the time has come (each may be a call to the system); true when
    // none is left.
    bool FreeKeptUntil(std::chrono::steady_clock::time_point until) { return ::FreeSomeUntil(m_kept, until, 1); }

private:
    std::vector<typename Container::node_type> m_kept;
    std::unordered_set<std::uintptr_t> m_stretches;
};
