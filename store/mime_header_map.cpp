#include "store/mime_header_map.h"

#include "text/nocase.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::size_t kFirstBucketCount = 8;
constexpr std::size_t kGrowthFactor = 8;
constexpr std::size_t kKeptNodes = 256;
// The nodes a map keeps when it is cleared, and the largest string room a kept node may hold.
constexpr std::size_t kSpareNodes = 64;
constexpr std::size_t kSpareFieldBytes = 1024;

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

// A name folded (A-Z to a-z) on the stack; only a very long name is folded into a string of its own.
class CFoldedName
{
public:
    explicit CFoldedName(std::string_view name)
    {
        char* key = stack_;
        if (name.size() > sizeof stack_)
        {
            long_.resize(name.size());
            key = long_.data();
        }
        // Eight bytes at a time: 0x20 is added to each byte from A to Z (a byte above 0x7F is
        // none of them), then the rest one by one.
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        std::size_t i = 0;
        for (; i + 8 <= name.size(); i += 8)
        {
            std::uint64_t word;
            std::memcpy(&word, name.data() + i, 8);
            const std::uint64_t low = word & (0x7F * kOnes);
            const std::uint64_t aboveZ = low + (0x7F - 'Z') * kOnes;
            const std::uint64_t fromA = low + (0x80 - 'A') * kOnes;
            const std::uint64_t upper = ~word & (fromA ^ aboveZ) & (0x80 * kOnes);
            word |= upper >> 2;
            std::memcpy(key + i, &word, 8);
        }
        for (; i < name.size(); ++i)
            key[i] = LowerAscii(name[i]);
        view_ = std::string_view(key, name.size());
        hash_ = HashHeaderKey(view_);
    }
    CFoldedName(const CFoldedName&) = delete;
    CFoldedName& operator=(const CFoldedName&) = delete;

    std::string_view View() const { return view_; }
    std::uint32_t Hash() const { return hash_; }

private:
    char stack_[64];
    std::string long_;
    std::string_view view_;
    std::uint32_t hash_ = 0;
};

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

CMimeHeaderMap::CMimeHeaderMap() : buckets_(kFirstBucketCount) {}

CMimeHeaderMap::CMimeHeaderMap(const CMimeHeaderMap& other)
    : nodes_(other.nodes_), buckets_(other.buckets_.size())
{
    RebuildBuckets();
}

CMimeHeaderMap::CMimeHeaderMap(CMimeHeaderMap&& other) noexcept
    : nodes_(std::move(other.nodes_)), buckets_(std::move(other.buckets_)), spare_(std::move(other.spare_)),
      index_(std::move(other.index_))
{
    other.nodes_.clear();
    other.buckets_.clear();
    other.spare_.clear();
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
        spare_ = std::move(other.spare_);
        index_ = std::move(other.index_);
        other.nodes_.clear();
        other.buckets_.clear();
        other.spare_.clear();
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

// Builds the index of every key; false (and no index) when memory runs out, the buckets then
// being walked as before.
bool CMimeHeaderMap::BuildIndex()
{
    try
    {
        auto index = std::make_unique<KeyIndex>();
        index->reserve(nodes_.size());
        for (auto it = nodes_.begin(); it != nodes_.end(); ++it)
            index->emplace(std::string_view(it->entry.first), it);
        index_ = std::move(index);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        index_.reset();
        return false;
    }
}

void CMimeHeaderMap::IndexNode(NodeList::iterator node)
{
    if (!index_)
        return;
    try
    {
        index_->emplace(std::string_view(node->entry.first), node);
    }
    catch (const std::bad_alloc&)
    {
        index_.reset(); // an index that misses a key is dropped, not trusted
    }
}

CMimeHeaderMap::NodeList::iterator CMimeHeaderMap::Lookup(std::string_view key, std::uint32_t hash)
{
    if (buckets_.empty())
        return nodes_.end();
    const Bucket& bucket = buckets_[hash & (buckets_.size() - 1)];
    if (index_ || (bucket.count > kLongestWalkedBucket && BuildIndex()))
    {
        const auto found = index_->find(key);
        return found == index_->end() ? nodes_.end() : found->second;
    }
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

CMimeHeaderMap::iterator CMimeHeaderMap::find(const Key& key)
{
    return iterator(Lookup(key.text, key.hash));
}

CMimeHeaderMap::const_iterator CMimeHeaderMap::find(const Key& key) const
{
    return const_iterator(const_cast<CMimeHeaderMap*>(this)->Lookup(key.text, key.hash));
}

CMimeHeaderMap::iterator CMimeHeaderMap::find_any_case(std::string_view name)
{
    const CFoldedName key(name);
    return iterator(Lookup(key.View(), key.Hash()));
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

void CMimeHeaderMap::Node::Refill(std::string_view key, const STR_MIME_HEADER& field, std::uint32_t keyHash)
{
    if (entry.first != key)
    {
        // The key is made before the old one goes, so that a failed allocation leaves the node whole.
        std::string fresh(key);
        auto* stored = const_cast<std::string*>(&entry.first);
        std::destroy_at(stored);
        std::construct_at(stored, std::move(fresh));
    }
    entry.second = field;
    hash = keyHash;
}

// A present key takes the field; a new one goes into a kept node where there is one (ownKey, when
// given, is the key's own string, moved into a new node).
CMimeHeaderMap::iterator CMimeHeaderMap::Store(std::string_view key, std::uint32_t hash, const STR_MIME_HEADER& field,
                                               std::string* ownKey)
{
    if (buckets_.empty())
        buckets_.resize(kFirstBucketCount);
    auto it = Lookup(key, hash);
    if (it != nodes_.end())
    {
        it->entry.second = field;
        return iterator(it);
    }
    NodeList fresh;
    NodeList* from = &fresh;
    NodeList::iterator node;
    if (!spare_.empty())
    {
        node = spare_.begin();
        node->Refill(key, field, hash);
        from = &spare_;
    }
    else
    {
        fresh.emplace_back(ownKey != nullptr ? std::move(*ownKey) : std::string(key), field, hash);
        node = fresh.begin();
    }
    Place(nodes_, *from, node);
    IndexNode(node);
    if (nodes_.size() > buckets_.size())
        Grow();
    return iterator(node);
}

CMimeHeaderMap::iterator CMimeHeaderMap::insert_or_assign(std::string key, const STR_MIME_HEADER& field)
{
    const std::uint32_t hash = HashHeaderKey(key);
    const std::string_view view = key; // stays valid: the key is moved only where the view is no longer read
    return Store(view, hash, field, &key);
}

CMimeHeaderMap::iterator CMimeHeaderMap::insert_or_assign_any_case(std::string_view name, const STR_MIME_HEADER& field)
{
    const CFoldedName key(name);
    return Store(key.View(), key.Hash(), field, nullptr);
}

CMimeHeaderMap::iterator CMimeHeaderMap::erase(const_iterator pos)
{
    auto node = nodes_.erase(pos.it_, pos.it_); // a mutable iterator to the same node
    if (index_)
        index_->erase(std::string_view(node->entry.first));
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
    for (auto it = nodes_.begin(); it != nodes_.end();)
    {
        const STR_MIME_HEADER& field = it->entry.second;
        if (spare_.size() < kSpareNodes && it->entry.first.capacity() <= kSpareFieldBytes &&
            field.name.capacity() <= kSpareFieldBytes && field.value.capacity() <= kSpareFieldBytes)
            spare_.splice(spare_.end(), nodes_, it++);
        else
            it = nodes_.erase(it);
    }
    buckets_.assign(kFirstBucketCount, Bucket{});
    index_.reset();
}
