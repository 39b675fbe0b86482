// A sequence kept in one array with a gap of free slots at the place of its last change. A
// change moves only the entries between it and the change before it, so a long sequence that
// is edited at one place (the lines of a body where the user types) costs what a short one
// does; reading an entry costs one comparison more than reading a vector's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <typename T>
class GapVector {
public:
    size_t size() const { return slots_.size() - gapSize_; }
    bool empty() const { return size() == 0; }
    const T& operator[](size_t index) const { return slots_[Slot(index)]; }
    T& operator[](size_t index) { return slots_[Slot(index)]; }

    void insert(size_t index, T value)
    {
        MoveGap(index);
        if (gapSize_ == 0 && gapStart_ == slots_.size()) {
            // At the end without a gap (a list filled in order): the array's own growth.
            slots_.push_back(std::move(value));
            ++gapStart_;
            return;
        }
        if (gapSize_ == 0) {
            // A gap of an eighth of the sequence: filled one by one, each entry moves about
            // once more on average; a short sequence grows a slot at a time.
            const size_t grow = size() / 8 + 1;
            slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(gapStart_), grow, T{});
            gapSize_ = grow;
        }
        slots_[gapStart_++] = std::move(value);
        --gapSize_;
    }
    void push_back(T value) { insert(size(), std::move(value)); }
    void erase(size_t index)
    {
        MoveGap(index);
        slots_[gapStart_ + gapSize_] = T{};
        ++gapSize_;
        if (empty())
            clear();
    }
    // Empty, keeping the room it had.
    void clear()
    {
        slots_.clear();
        gapStart_ = gapSize_ = 0;
    }
    void reserve(size_t count) { slots_.reserve(count); }
    void swap(GapVector& other) noexcept
    {
        slots_.swap(other.slots_);
        std::swap(gapStart_, other.gapStart_);
        std::swap(gapSize_, other.gapSize_);
    }

private:
    size_t Slot(size_t index) const { return index < gapStart_ ? index : index + gapSize_; }
    void MoveGap(size_t index)
    {
        const auto at = [this](size_t slot) { return slots_.begin() + static_cast<std::ptrdiff_t>(slot); };
        if (gapSize_ > 0 && index < gapStart_)
            std::move_backward(at(index), at(gapStart_), at(gapStart_ + gapSize_));
        else if (gapSize_ > 0 && index > gapStart_)
            std::move(at(gapStart_ + gapSize_), at(index + gapSize_), at(gapStart_));
        gapStart_ = index;
    }

    std::vector<T> slots_;   // the entries, with gapSize_ free slots from gapStart_ on
    size_t gapStart_ = 0;
    size_t gapSize_ = 0;
};
