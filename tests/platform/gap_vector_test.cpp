// The gap vector against a plain vector: changes near the last one and far from it, reads
// between them, and entries released as soon as they are taken out.
#include "platform/mshtml/gap_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

TEST(GapVector, FollowsAPlainVectorThroughChangesAnywhereAndReleasesWhatGoes)
{
    std::mt19937 random(11);
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    GapVector<std::shared_ptr<int>> gap;
    std::vector<std::shared_ptr<int>> model;
    std::weak_ptr<int> erased;
    size_t last = 0;   // where the last change was
    // Mostly at or next to the last change, as typing does; now and then anywhere.
    const auto place = [&](size_t count) {
        if (pick(3) == 0)
            return pick(count);
        const size_t near = last + pick(3);   // one before the last change, at it, or one after
        return std::min(count - 1, near > 0 ? near - 1 : 0);
    };
    for (int step = 0; step < 20000; ++step) {
        const size_t kind = pick(10);
        if (kind < 4 || model.empty()) {
            const size_t at = place(model.size() + 1);
            last = at;
            auto value = std::make_shared<int>(step);
            gap.insert(at, value);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), value);
        } else if (kind < 8) {
            const size_t at = place(model.size());
            last = at;
            erased = model[at];
            gap.erase(at);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            ASSERT_TRUE(erased.expired()) << "step " << step;   // the gap keeps no copy
        } else if (kind == 8) {
            gap.push_back(std::make_shared<int>(-step));
            model.push_back(gap[gap.size() - 1]);
        } else {
            const size_t at = pick(model.size());
            gap[at] = model[at] = std::make_shared<int>(step * 2);
        }
        ASSERT_EQ(gap.size(), model.size());
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(gap[i], model[i]) << "step " << step << " entry " << i;
    }

    GapVector<std::shared_ptr<int>> other;
    other.push_back(std::make_shared<int>(1));
    gap.swap(other);
    ASSERT_EQ(gap.size(), 1u);
    EXPECT_EQ(*gap[0], 1);
    ASSERT_EQ(other.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(other[i], model[i]);
    const std::weak_ptr<int> first = model.front();
    model.clear();
    other.clear();
    EXPECT_TRUE(other.empty());
    EXPECT_TRUE(first.expired());
    other.insert(0, std::make_shared<int>(5));
    EXPECT_EQ(*other[0], 5);
}
