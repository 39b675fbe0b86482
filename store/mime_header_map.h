#pragma once

#include "store/mime_header.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <new>
#include <utility>
#include <vector>

namespace mime_header_map_detail
{
// The memory of the map's nodes. A thread keeps the nodes its maps let go, up to a number, for
// the next ones, so that a reader that builds a map for every message does not go to the
// allocator for every field.
void* TakeNodeMemory(std::size_t size);
void KeepNodeMemory(void* memory, std::size_t size) noexcept;

template <typename T>
struct NodeAllocator
{
    using value_type = T;
    using is_always_equal = std::true_type;

    NodeAllocator() noexcept = default;
    template <typename U>
    NodeAllocator(const NodeAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        return static_cast<T*>(count == 1 ? TakeNodeMemory(sizeof(T)) : ::operator new(count * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t count) noexcept
    {
        if (count == 1)
            KeepNodeMemory(memory, sizeof(T));
        else
            ::operator delete(memory);
    }

    template <typename U>
    bool operator==(const NodeAllocator<U>&) const noexcept
    {
        return true;
    }
};
} // namespace mime_header_map_detail

// Hash of a lower-cased header name: every (n / 10 + 1)-th byte, read as a signed value.
constexpr std::uint32_t HashHeaderKey(std::string_view key)
{
    const std::size_t n = key.size();
    const std::size_t step = n / 10 + 1;
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < n; i += step)
    {
        hash *= 16777619u;
        const auto byte = static_cast<signed char>(key[i]);
        hash ^= static_cast<std::uint32_t>(static_cast<std::int32_t>(byte));
    }
    return hash;
}

// The header fields of a part by lower-cased name. Its walk order is part of the comparison
// key, so it is fixed here rather than left to a library container:
// - a new key whose bucket is empty goes to the end of the walk; a new key whose bucket
//   already holds keys goes just before the first of them; replacing a value moves nothing;
// - 8 buckets at first; when the map holds more keys than buckets, the bucket count grows
//   eightfold and every key is placed again by the rule above, in walk order.
class CMimeHeaderMap
{
public:
    using value_type = std::pair<const std::string, STR_MIME_HEADER>;

    // A lower-cased key with its hash, worked out once (at compile time for a constant key).
    struct Key
    {
        constexpr explicit Key(std::string_view lowerCased) : text(lowerCased), hash(HashHeaderKey(lowerCased)) {}
        std::string_view text;
        std::uint32_t hash;
    };

private:
    struct Node
    {
        Node(std::string&& key, const STR_MIME_HEADER& field, std::uint32_t keyHash)
            : entry(std::move(key), field), hash(keyHash)
        {
        }
        // A kept node takes another key and field; the room of its strings serves again.
        void Refill(std::string_view key, const STR_MIME_HEADER& field, std::uint32_t keyHash);
        value_type entry;
        std::uint32_t hash;
    };
    using NodeList = std::list<Node, mime_header_map_detail::NodeAllocator<Node>>;

public:
    template <typename NodeIt, typename Value>
    class Iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = CMimeHeaderMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        explicit Iterator(NodeIt it) : it_(it) {}
        template <typename OtherIt, typename OtherValue>
        Iterator(const Iterator<OtherIt, OtherValue>& other) : it_(other.it_) {}

        reference operator*() const { return it_->entry; }
        pointer operator->() const { return &it_->entry; }
        Iterator& operator++() { ++it_; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++it_; return old; }
        Iterator& operator--() { --it_; return *this; }
        Iterator operator--(int) { Iterator old = *this; --it_; return old; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.it_ == b.it_; }

    private:
        friend class CMimeHeaderMap;
        template <typename, typename> friend class Iterator;
        NodeIt it_{};
    };

    using iterator = Iterator<NodeList::iterator, value_type>;
    using const_iterator = Iterator<NodeList::const_iterator, const value_type>;

    CMimeHeaderMap();
    CMimeHeaderMap(const CMimeHeaderMap& other);
    CMimeHeaderMap(CMimeHeaderMap&& other) noexcept;
    CMimeHeaderMap& operator=(const CMimeHeaderMap& other);
    CMimeHeaderMap& operator=(CMimeHeaderMap&& other) noexcept;
    ~CMimeHeaderMap() = default;

    iterator begin() { return iterator(nodes_.begin()); }
    iterator end() { return iterator(nodes_.end()); }
    const_iterator begin() const { return const_iterator(nodes_.cbegin()); }
    const_iterator end() const { return const_iterator(nodes_.cend()); }

    std::size_t size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }
    std::size_t bucket_count() const { return buckets_.size(); }

    iterator find(std::string_view key);
    const_iterator find(std::string_view key) const;
    iterator find(const Key& key);
    const_iterator find(const Key& key) const;
    // The field of a name given in any case (A-Z folded, as ToLowerA folds it).
    iterator find_any_case(std::string_view name);
    const_iterator find_any_case(std::string_view name) const;
    bool contains(std::string_view key) const { return find(key) != end(); }

    // Stores the field under the key: a present key keeps its place and takes the new field.
    iterator insert_or_assign(std::string key, const STR_MIME_HEADER& field);
    // The same under the name folded (A-Z to a-z, as ToLowerA folds it), without a folded copy.
    iterator insert_or_assign_any_case(std::string_view name, const STR_MIME_HEADER& field);
    std::size_t erase(const std::string& key);
    iterator erase(const_iterator pos);
    // Empties the map. Its nodes are kept, up to a number, for the fields stored next, so that a
    // map used for one message after another does not allocate their strings again.
    void clear();

private:
    struct Bucket
    {
        NodeList::iterator first;
        std::size_t count = 0;
    };

    // Keys whose sampled bytes agree share a bucket however many buckets there are, so a bucket
    // may grow as long as the header: once one is walked that is longer than this, lookups go
    // through an index of every key instead (the walk order stays the buckets').
    static constexpr std::size_t kLongestWalkedBucket = 32;
    using KeyIndex = std::unordered_map<std::string_view, NodeList::iterator>;

    NodeList::iterator Lookup(std::string_view key, std::uint32_t hash);
    bool BuildIndex();
    void IndexNode(NodeList::iterator node);
    iterator Store(std::string_view key, std::uint32_t hash, const STR_MIME_HEADER& field, std::string* ownKey);
    void Place(NodeList& into, NodeList& from, NodeList::iterator node);
    void RebuildBuckets();
    void Grow();

    NodeList nodes_;
    std::vector<Bucket> buckets_;
    NodeList spare_; // nodes kept by clear(), outside the walk
    std::unique_ptr<KeyIndex> index_; // every key of nodes_, once a long bucket was walked
};
