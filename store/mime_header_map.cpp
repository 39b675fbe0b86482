#include "store/mime_header_map.h"

#include "text/nocase.h"

#include <new>

namespace {

constexpr std::size_t kFirstBucketCount = 8;
constexpr std::size_t kGrowthFactor = 8;
constexpr std::size_t kKeptNodes = 256;

// Under AddressSanitizer every node goes back to the allocator, so that a use after its
// release is still found.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepNodes = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepNodes = false;
#else
constexpr bool kKeepNodes = true;
#endif
#else
constexpr bool kKeepNodes = true;
#endif

// The nodes a thread keeps: a list through their first bytes, all of one size.
struct KeptNodes
{
    struct Link
    {
        Link* next;
    };
    Link* first = nullptr;
    std::size_t count = 0;
    std::size_t size = 0;

    ~KeptNodes();
};

// Set when the thread's kept nodes are gone (at its end): a node let go after that is freed.
thread_local bool keptNodesGone = false;

KeptNodes::~KeptNodes()
{
    while (first != nullptr)
    {
        Link* next = first->next;
        ::operator delete(first);
        first = next;
    }
    keptNodesGone = true;
}

KeptNodes* ThreadKeptNodes() noexcept
{
    if (!kKeepNodes || keptNodesGone)
        return nullptr;
    thread_local KeptNodes kept;
    return &kept;
}

} // namespace

void* mime_header_map_detail::TakeNodeMemory(std::size_t size)
{
    KeptNodes* kept = ThreadKeptNodes();
    if (kept != nullptr && kept->first != nullptr && kept->size == size)
    {
        KeptNodes::Link* node = kept->first;
        kept->first = node->next;
        --kept->count;
        return node;
    }
    return ::operator new(size);
}

void mime_header_map_detail::KeepNodeMemory(void* memory, std::size_t size) noexcept
{
    KeptNodes* kept = ThreadKeptNodes();
    if (kept != nullptr && kept->count < kKeptNodes && (kept->count == 0 || kept->size == size) &&
        size >= sizeof(KeptNodes::Link))
    {
        kept->first = ::new (memory) KeptNodes::Link{kept->first};
        kept->size = size;
        ++kept->count;
        return;
    }
    ::operator delete(memory);
}

std::uint32_t HashHeaderKey(std::string_view key)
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

CMimeHeaderMap::CMimeHeaderMap() : buckets_(kFirstBucketCount) {}

CMimeHeaderMap::CMimeHeaderMap(const CMimeHeaderMap& other)
    : nodes_(other.nodes_), buckets_(other.buckets_.size())
{
    RebuildBuckets();
}

CMimeHeaderMap::CMimeHeaderMap(CMimeHeaderMap&& other) noexcept
    : nodes_(std::move(other.nodes_)), buckets_(std::move(other.buckets_))
{
    other.nodes_.clear();
    other.buckets_.clear();
}

CMimeHeaderMap& CMimeHeaderMap::operator=(const CMimeHeaderMap& other)
{
    if (this != &other)
    {
        CMimeHeaderMap copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CMimeHeaderMap& CMimeHeaderMap::operator=(CMimeHeaderMap&& other) noexcept
{
    if (this != &other)
    {
        nodes_ = std::move(other.nodes_);
        buckets_ = std::move(other.buckets_);
        other.nodes_.clear();
        other.buckets_.clear();
    }
    return *this;
}

// The keys of one bucket always stand together in the walk, so a bucket is its first node
// and a count.
void CMimeHeaderMap::RebuildBuckets()
{
    if (buckets_.empty())
        buckets_.resize(kFirstBucketCount);
    for (auto& bucket : buckets_)
        bucket = Bucket{};
    const std::size_t mask = buckets_.size() - 1;
    for (auto it = nodes_.begin(); it != nodes_.end(); ++it)
    {
        Bucket& bucket = buckets_[it->hash & mask];
        if (bucket.count == 0)
            bucket.first = it;
        ++bucket.count;
    }
}

CMimeHeaderMap::NodeList::iterator CMimeHeaderMap::Lookup(std::string_view key, std::uint32_t hash)
{
    if (buckets_.empty())
        return nodes_.end();
    const Bucket& bucket = buckets_[hash & (buckets_.size() - 1)];
    auto it = bucket.first;
    for (std::size_t i = 0; i < bucket.count; ++i, ++it)
    {
        if (it->hash == hash && it->entry.first == key)
            return it;
    }
    return nodes_.end();
}

CMimeHeaderMap::iterator CMimeHeaderMap::find(std::string_view key)
{
    return iterator(Lookup(key, HashHeaderKey(key)));
}

CMimeHeaderMap::const_iterator CMimeHeaderMap::find(std::string_view key) const
{
    return const_iterator(const_cast<CMimeHeaderMap*>(this)->Lookup(key, HashHeaderKey(key)));
}

// Names are folded on the stack; only a very long name is folded into a string of its own.
CMimeHeaderMap::iterator CMimeHeaderMap::find_any_case(std::string_view name)
{
    char folded[64];
    std::string longName;
    char* key = folded;
    if (name.size() > sizeof folded)
    {
        longName.resize(name.size());
        key = longName.data();
    }
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        const char c = name[i];
        key[i] = LowerAscii(c);
    }
    return find(std::string_view(key, name.size()));
}

CMimeHeaderMap::const_iterator CMimeHeaderMap::find_any_case(std::string_view name) const
{
    return const_cast<CMimeHeaderMap*>(this)->find_any_case(name);
}

void CMimeHeaderMap::Place(NodeList& into, NodeList& from, NodeList::iterator node)
{
    Bucket& bucket = buckets_[node->hash & (buckets_.size() - 1)];
    if (bucket.count == 0)
        into.splice(into.end(), from, node);
    else
        into.splice(bucket.first, from, node);
    bucket.first = node;
    ++bucket.count;
}

void CMimeHeaderMap::Grow()
{
    NodeList old;
    old.splice(old.end(), nodes_);
    buckets_.assign(buckets_.size() * kGrowthFactor, Bucket{});
    while (!old.empty())
        Place(nodes_, old, old.begin());
}

CMimeHeaderMap::iterator CMimeHeaderMap::insert_or_assign(std::string key, const STR_MIME_HEADER& field)
{
    if (buckets_.empty())
        buckets_.resize(kFirstBucketCount);
    const std::uint32_t hash = HashHeaderKey(key);
    auto it = Lookup(key, hash);
    if (it != nodes_.end())
    {
        it->entry.second = field;
        return iterator(it);
    }
    NodeList fresh;
    fresh.emplace_back(std::move(key), field, hash); // built in place: the key is not copied again
    auto node = fresh.begin();
    Place(nodes_, fresh, node);
    if (nodes_.size() > buckets_.size())
        Grow();
    return iterator(node);
}

CMimeHeaderMap::iterator CMimeHeaderMap::erase(const_iterator pos)
{
    auto node = nodes_.erase(pos.it_, pos.it_); // a mutable iterator to the same node
    Bucket& bucket = buckets_[node->hash & (buckets_.size() - 1)];
    if (bucket.count == 1)
        bucket = Bucket{};
    else
    {
        if (bucket.first == node)
            ++bucket.first;
        --bucket.count;
    }
    return iterator(nodes_.erase(node));
}

std::size_t CMimeHeaderMap::erase(const std::string& key)
{
    auto it = find(key);
    if (it == end())
        return 0;
    erase(const_iterator(it));
    return 1;
}

void CMimeHeaderMap::clear()
{
    nodes_.clear();
    buckets_.assign(kFirstBucketCount, Bucket{});
}
