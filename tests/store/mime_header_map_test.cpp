#include "store/mime_header_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Keys(const CMimeHeaderMap& map)
{
    std::vector<std::string> keys;
    for (const auto& [key, field] : map)
        keys.push_back(key);
    return keys;
}

CMimeHeaderMap MapOf(const std::vector<std::string>& keys)
{
    CMimeHeaderMap map;
    for (const auto& key : keys)
        map.insert_or_assign(key, STR_MIME_HEADER{key, "v", 0});
    return map;
}

TEST(HeaderKeyHash, SamplesEveryTenthByteAsSignedValue)
{
    EXPECT_EQ(HashHeaderKey(""), 2166136261u);
    // One byte: (offset * prime) xor byte.
    EXPECT_EQ(HashHeaderKey("a"), (2166136261u * 16777619u) ^ 0x61u);
    // A byte above 0x7F is sign-extended before the exclusive-or.
    EXPECT_EQ(HashHeaderKey("\xE9"), (2166136261u * 16777619u) ^ 0xFFFFFFE9u);
    // From 10 bytes on, only every (n / 10 + 1)-th byte counts: bytes 0, 2, 4, ... of a 10-byte key.
    EXPECT_EQ(HashHeaderKey("aXaXaXaXaX"), HashHeaderKey("aYaYaYaYaY"));
    EXPECT_NE(HashHeaderKey("aXaXaXaXa"), HashHeaderKey("aYaYaYaYa"));
}

struct WalkCase
{
    std::vector<std::string> inserted;
    std::size_t buckets;
    std::vector<std::string> walk;
};

// Golden walks, computed with an independent model of the map.
TEST(HeaderMapWalk, FollowsBucketPlacementAndGrowth)
{
    const std::vector<WalkCase> cases = {
        {{"abc"}, 8, {"abc"}},
        {{"subject", "date", "from"}, 8, {"subject", "from", "date"}},
        {{"date", "from", "subject"}, 8, {"from", "date", "subject"}},
        {{"received", "from", "to", "subject", "date", "message-id", "mime-version", "content-type"},
         8,
         {"received", "content-type", "date", "from", "to", "mime-version", "subject", "message-id"}},
        {{"received", "from", "to", "subject", "date", "message-id", "mime-version", "content-type",
          "content-transfer-encoding"},
         64,
         {"received", "from", "content-type", "date", "content-transfer-encoding", "to", "subject",
          "mime-version", "message-id"}},
        {{"return-path", "received", "received", "x-originating-ip", "from", "to", "cc", "subject", "date",
          "message-id", "mime-version", "content-type", "x-priority", "x-mailer", "importance", "x-mimeole",
          "references", "in-reply-to"},
         64,
         {"mime-version", "subject", "cc", "return-path", "received", "to", "x-originating-ip", "date",
          "content-type", "from", "message-id", "x-priority", "x-mailer", "importance", "x-mimeole",
          "references", "in-reply-to"}},
    };
    for (const auto& c : cases)
    {
        const CMimeHeaderMap map = MapOf(c.inserted);
        EXPECT_EQ(map.bucket_count(), c.buckets);
        EXPECT_EQ(Keys(map), c.walk);
    }
}

// 70 names, past 8 and 64 buckets. Names of 10 bytes are sampled at every second byte, so
// "x-field-10" to "x-field-19" share one bucket: each growth reverses their order once.
TEST(HeaderMapWalk, GrowsPastItsFirstSizes)
{
    std::vector<std::string> names;
    for (int i = 0; i < 70; ++i)
        names.push_back("x-field-" + std::to_string(i));
    const CMimeHeaderMap map = MapOf(names);
    EXPECT_EQ(map.bucket_count(), 512u);
    std::string walk;
    for (const auto& key : Keys(map))
        walk += (walk.empty() ? "" : ",") + key.substr(8);
    EXPECT_EQ(walk, "8,0,1,2,3,4,5,6,7,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,"
                    "34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,69,68,67,66,"
                    "65,60,61,62,63,64");
}

TEST(HeaderMapWalk, ReplacingKeepsPlaceAndErasingKeepsOrder)
{
    CMimeHeaderMap map = MapOf({"received", "from", "to", "subject", "date"});
    const auto before = Keys(map);
    map.insert_or_assign("to", STR_MIME_HEADER{"TO", "new", 1});
    EXPECT_EQ(Keys(map), before);
    EXPECT_EQ(map.find("to")->second.value, "new");
    EXPECT_EQ(map.size(), 5u);

    map.erase("from");
    auto expected = before;
    std::erase(expected, "from");
    EXPECT_EQ(Keys(map), expected);
    EXPECT_EQ(map.find("from"), map.end());
    EXPECT_EQ(map.erase("from"), 0u);
    // A key of the same bucket still finds its place after an erase.
    map.insert_or_assign("from", STR_MIME_HEADER{});
    EXPECT_NE(map.find("from"), map.end());
}

TEST(HeaderMapWalk, CopiesKeepWalkAndLookups)
{
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.push_back("x-field-" + std::to_string(i));
    const CMimeHeaderMap map = MapOf(names);
    EXPECT_EQ(map.bucket_count(), 512u);
    CMimeHeaderMap copy = map;
    EXPECT_EQ(Keys(copy), Keys(map));
    for (const auto& name : names)
        ASSERT_NE(copy.find(name), copy.end()) << name;
    // The copy goes on growing like the original would.
    CMimeHeaderMap original = map;
    copy.insert_or_assign("late", STR_MIME_HEADER{});
    original.insert_or_assign("late", STR_MIME_HEADER{});
    EXPECT_EQ(Keys(copy), Keys(original));

    CMimeHeaderMap moved = std::move(copy);
    EXPECT_EQ(Keys(moved), Keys(original));
    copy = moved;
    EXPECT_EQ(Keys(copy), Keys(original));
}

TEST(HeaderMapWalk, ManyKeysStayFindable)
{
    CMimeHeaderMap map;
    for (int i = 0; i < 20000; ++i)
        map.insert_or_assign("k" + std::to_string(i), STR_MIME_HEADER{});
    EXPECT_EQ(map.size(), 20000u);
    EXPECT_EQ(map.bucket_count(), 32768u);
    for (int i = 0; i < 20000; i += 97)
        EXPECT_NE(map.find("k" + std::to_string(i)), map.end());
    for (auto it = map.begin(); it != map.end();)
        it = map.erase(it);
    EXPECT_TRUE(map.empty());

    // Keys whose sampled bytes agree (every third byte of 20) all fall into one bucket, however
    // many buckets there are: each new one goes before the others and each growth reverses them,
    // and every key is found, replaced and erased as in a short bucket.
    std::vector<std::string> same;
    for (int i = 0; i < 5000; ++i) {
        std::string key(20, '_');
        for (int p = 1, v = i; v > 0; ++p) {
            if (p % 3 != 0) {
                key[static_cast<std::size_t>(p)] = static_cast<char>('a' + v % 26);
                v /= 26;
            }
        }
        same.push_back(key);
    }
    ASSERT_EQ(HashHeaderKey(same.front()), HashHeaderKey(same.back()));
    CMimeHeaderMap one = MapOf(same);
    EXPECT_EQ(one.size(), same.size());
    std::deque<std::string> walk;
    for (std::size_t i = 0, buckets = 8; i < same.size(); ++i) {
        walk.push_front(same[i]);
        if (walk.size() > buckets) {
            buckets *= 8;
            std::reverse(walk.begin(), walk.end());
        }
    }
    EXPECT_EQ(Keys(one), std::vector<std::string>(walk.begin(), walk.end()));
    for (const auto& key : same)
        ASSERT_NE(one.find(key), one.end()) << key;
    one.insert_or_assign(same[7], STR_MIME_HEADER{"N", "new", 1});
    EXPECT_EQ(one.find(same[7])->second.value, "new");
    EXPECT_EQ(one.size(), same.size());
    EXPECT_EQ(one.erase(same[7]), 1u);
    EXPECT_EQ(one.find(same[7]), one.end());
    CMimeHeaderMap copied = one;
    EXPECT_NE(copied.find(same[8]), copied.end());
    EXPECT_EQ(copied.find(same[7]), copied.end());
    one.clear();
    EXPECT_EQ(one.find(same[8]), one.end());
    one.insert_or_assign(same[9], STR_MIME_HEADER{});
    EXPECT_NE(one.find(same[9]), one.end());
}

// A map cleared and used again (as a scan uses one map for message after message, its nodes
// kept with their strings) holds the same walk, buckets, keys and fields as a new map given the
// same stores: short and long keys, values that grow and shrink, more keys than are kept, and
// values too large to keep. A name given in any case is stored under its folded key, and a key
// with its hash worked out beforehand finds the same field.
TEST(HeaderMapWalk, AClearedMapStoresAsANewOne)
{
    struct Store
    {
        std::string name;
        std::string value;
    };
    std::vector<std::vector<Store>> messages = {
        {{"Received", "from a"}, {"From", "x"}, {"Content-Transfer-Encoding", "8bit"}, {"received", "b"}},
        {{"Subject", std::string(3000, 's')}, {"X-" + std::string(80, 'L'), "long"}, {"To", ""}},
        {{"From", "y"}, {"Date", "Mon"}, {"Content-Type", "text/plain"}, {"MIME-Version", "1.0"}},
        {},
        {{"A", "1"}, {"Content-Transfer-Encoding", std::string(200, 'e')}, {"a", "2"}},
    };
    std::vector<Store> many;
    for (int i = 0; i < 150; ++i)
        many.push_back({"X-Field-" + std::to_string(i), std::string(static_cast<std::size_t>(i * 7 % 1500), 'v')});
    messages.push_back(many);
    messages.push_back(messages[0]);
    messages.push_back(many);

    const auto contents = [](const CMimeHeaderMap& map) {
        std::vector<std::string> texts{std::to_string(map.bucket_count())};
        for (const auto& [key, field] : map)
            texts.push_back(key + "=" + field.name + ":" + field.value + "/" + std::to_string(field.changes));
        return texts;
    };
    CMimeHeaderMap reused;
    for (std::size_t m = 0; m < messages.size(); ++m)
    {
        SCOPED_TRACE(m);
        reused.clear();
        CMimeHeaderMap fresh;
        std::int16_t changes = 0;
        for (const Store& store : messages[m])
        {
            const STR_MIME_HEADER field{store.name, store.value, changes++};
            reused.insert_or_assign_any_case(store.name, field);
            std::string key = store.name;
            for (char& c : key)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
            fresh.insert_or_assign(key, field);
        }
        EXPECT_EQ(contents(reused), contents(fresh));
        for (const auto& [key, field] : fresh)
        {
            const auto found = reused.find(CMimeHeaderMap::Key(key));
            ASSERT_NE(found, reused.end()) << key;
            EXPECT_EQ(found->second.value, field.value);
        }
    }
    // A copy of a map with kept nodes holds its fields only.
    const CMimeHeaderMap copy = reused;
    EXPECT_EQ(contents(copy), contents(reused));
    reused.clear();
    EXPECT_TRUE(reused.empty());
    EXPECT_EQ(reused.find("x-field-1"), reused.end());
}

// Names given in any case are folded A-Z to a-z and nothing else, for every byte value at every
// place of a name, short or long.
TEST(HeaderMapWalk, NamesAreFoldedFromAToZOnly)
{
    for (const std::size_t length : {1u, 7u, 8u, 9u, 16u, 17u, 70u})
    {
        for (int byte = 0; byte < 256; ++byte)
        {
            CMimeHeaderMap map;
            std::string name(length, 'Q');
            name[(static_cast<std::size_t>(byte) * 7) % length] = static_cast<char>(byte);
            map.insert_or_assign_any_case(name, STR_MIME_HEADER{name, "v", 0});
            std::string expected = name;
            for (char& c : expected)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            ASSERT_EQ(Keys(map), std::vector<std::string>{expected}) << "byte " << byte << ", length " << length;
            ASSERT_NE(map.find_any_case(name), map.end());
        }
    }
}

// Maps built one after another, and on other threads, take the memory of the nodes others let
// go: each holds its own fields, in the walk a map built first has.
TEST(HeaderMapWalk, MapsBuiltAfterOthersHoldTheirOwnFields)
{
    const auto fields = [](const std::string& prefix, int count) {
        CMimeHeaderMap map;
        for (int i = 0; i < count; ++i)
            map.insert_or_assign(prefix + std::to_string(i),
                                 STR_MIME_HEADER{prefix + "Name" + std::to_string(i),
                                                 std::string(static_cast<std::size_t>(i % 50), 'v') + prefix,
                                                 static_cast<std::int16_t>(i)});
        return map;
    };
    const auto expectFields = [](const CMimeHeaderMap& map, const std::string& prefix, int count) {
        ASSERT_EQ(map.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const auto it = map.find(prefix + std::to_string(i));
            ASSERT_NE(it, map.end()) << prefix << i;
            EXPECT_EQ(it->second.name, prefix + "Name" + std::to_string(i));
            EXPECT_EQ(it->second.value, std::string(static_cast<std::size_t>(i % 50), 'v') + prefix);
            EXPECT_EQ(it->second.changes, i);
        }
    };
    const std::vector<std::string> firstWalk = Keys(fields("a-", 300));
    for (int count : {300, 5, 256, 257, 40})
    {
        SCOPED_TRACE(count);
        CMimeHeaderMap kept = fields("b-", count);
        {
            CMimeHeaderMap other = fields("c-", count);
            expectFields(other, "c-", count);
            other.clear();
            EXPECT_TRUE(other.empty());
        }
        const CMimeHeaderMap again = fields("a-", 300);
        EXPECT_EQ(Keys(again), firstWalk);
        expectFields(again, "a-", 300);
        expectFields(kept, "b-", count);

        // A map let go on another thread, and one built there.
        std::thread worker([&kept, count] {
            CMimeHeaderMap taken = std::move(kept);
            CMimeHeaderMap built;
            for (int i = 0; i < count; ++i)
                built.insert_or_assign("d-" + std::to_string(i), STR_MIME_HEADER{"D", "d", 0});
            EXPECT_EQ(built.size(), static_cast<std::size_t>(count));
        });
        worker.join();
        expectFields(fields("e-", count), "e-", count);
    }
}

} // namespace
