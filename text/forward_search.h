// A search that a loop repeats from positions that only move on.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

// Gives what find(start) gives: the first match at or after start, or npos. A loop that asks
// again from a later start before the last match (or after a search that found none) gets the
// kept answer without a new search, so each unit of the text is searched once however often
// the loop asks.
template <typename Find>
class ForwardSearch {
public:
    explicit ForwardSearch(Find find) : find_(std::move(find)) {}

    std::size_t From(std::size_t start)
    {
        if (!searched_ || start < start_ || (found_ != std::string::npos && start > found_)) {
            found_ = find_(start);
            start_ = start;
            searched_ = true;
        }
        return found_;
    }

private:
    Find find_;
    bool searched_ = false;
    std::size_t start_ = 0;
    std::size_t found_ = std::string::npos;
};
