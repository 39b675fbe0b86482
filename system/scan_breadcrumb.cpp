#include "system/scan_breadcrumb.h"
#include "text/block_file_reader.h"

#include "platform/fd_io.h"
#include "text/native_path.h"
#include "system/settings_keys.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kSlotMark{"PRVXBC2\n", 8};
constexpr std::size_t kSlotSize = 64 * 1024;
constexpr std::size_t kFileSize = 2 * kSlotSize;
constexpr std::size_t kNumberAt = 8;
constexpr std::size_t kFolderLengthAt = 16;
constexpr std::size_t kMessageLengthAt = 20;
constexpr std::size_t kChecksumAt = 24;
constexpr std::size_t kZerosAt = 28; // 4 bytes of zeros before the texts
constexpr std::size_t kTextsAt = 32;
constexpr std::size_t kTextUnits = (kSlotSize - kTextsAt) / sizeof(char16_t);

template <typename Number>
void Put(unsigned char* slot, std::size_t at, Number value)
{
    std::memcpy(slot + at, &value, sizeof value);
}

template <typename Number>
Number Get(const unsigned char* slot, std::size_t at)
{
    Number value;
    std::memcpy(&value, slot + at, sizeof value);
    return value;
}

// FNV-1a over the write number, both lengths and the texts: enough to tell a torn slot from a
// whole one.
uint32_t Checksum(const unsigned char* slot, std::size_t textBytes)
{
    uint32_t hash = 2166136261u;
    const auto add = [&hash](const unsigned char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            hash ^= bytes[i];
            hash *= 16777619u;
        }
    };
    add(slot + kNumberAt, kChecksumAt - kNumberAt);
    add(slot + kTextsAt, textBytes);
    return hash;
}

// The write number of a whole slot; 0 for one that is empty, torn or not a slot.
uint64_t WholeSlot(const unsigned char* slot, std::size_t available)
{
    if (available < kTextsAt || std::memcmp(slot, kSlotMark.data(), kSlotMark.size()) != 0)
        return 0;
    const uint64_t units = uint64_t {Get<uint32_t>(slot, kFolderLengthAt)} + Get<uint32_t>(slot, kMessageLengthAt);
    if (units > kTextUnits || kTextsAt + units * sizeof(char16_t) > available)
        return 0;
    if (Checksum(slot, units * sizeof(char16_t)) != Get<uint32_t>(slot, kChecksumAt))
        return 0;
    return Get<uint64_t>(slot, kNumberAt);
}

int SystemReserve(int fd, long long size)
{
    return ::posix_fallocate(fd, 0, static_cast<off_t>(size));
}

std::atomic<ScanBreadcrumbReserve> g_reserve{&SystemReserve};

} // namespace

void SetScanBreadcrumbReserve(ScanBreadcrumbReserve reserve)
{
    g_reserve.store(reserve != nullptr ? reserve : &SystemReserve);
}

CScanBreadcrumb::~CScanBreadcrumb()
{
    Close();
}

bool CScanBreadcrumb::Open(const std::u16string& path)
{
    Close();
    m_failure = Failure::NotOpened;
    if (path.empty())
        return false;
    m_fd = OpenRegularFile(ToNativePath(path), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return false;
    }
    // The lock keeps the file to one scan at a time: another process must never shorten it
    // while this one has it mapped (a write past its end would end this process). A second
    // scan beside a running one keeps no breadcrumb; the lock goes with the process, however
    // it ends.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        m_failure = Failure::InUse;
        Close();
        return false;
    }
    // Every block the mapping can touch is reserved first: a write through the mapping to a
    // page the disk cannot back ends the process (SIGBUS), where a reservation that fails is
    // only an answer.
    if (::ftruncate(m_fd, 0) != 0) {
        Close();
        return false;
    }
    if (g_reserve.load()(m_fd, static_cast<long long>(kFileSize)) != 0) {
        m_failure = Failure::NoRoom;
        if (::ftruncate(m_fd, 0) != 0) {
            // An empty file or one of zeros: neither holds a whole slot.
        }
        Close();
        return false;
    }
    if (::fstat(m_fd, &info) != 0 || info.st_size < static_cast<off_t>(kFileSize)) {
        Close();
        return false;
    }
    void* mapped = ::mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (mapped == MAP_FAILED) {
        Close();
        return false;
    }
    m_slots = static_cast<unsigned char*>(mapped);
    m_written = 0;
    m_failure = Failure::None;
    return true;
}

bool CScanBreadcrumb::Write(std::u16string_view folder, std::u16string_view message)
{
    if (m_slots == nullptr)
        return false;
    folder = folder.substr(0, kTextUnits);
    message = message.substr(0, kTextUnits - folder.size());
    ++m_written;
    unsigned char* slot = m_slots + (m_written % 2) * kSlotSize;
    // The mark goes first and comes back last: a slot being written is never taken for a whole
    // one, also when the process ends in the middle (the fences keep the compiler's order).
    std::memset(slot, 0, kSlotMark.size());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(slot + kTextsAt, folder.data(), folder.size() * sizeof(char16_t));
    std::memcpy(slot + kTextsAt + folder.size() * sizeof(char16_t), message.data(), message.size() * sizeof(char16_t));
    Put<uint64_t>(slot, kNumberAt, m_written);
    Put<uint32_t>(slot, kFolderLengthAt, static_cast<uint32_t>(folder.size()));
    Put<uint32_t>(slot, kMessageLengthAt, static_cast<uint32_t>(message.size()));
    Put<uint32_t>(slot, kZerosAt, 0);
    Put<uint32_t>(slot, kChecksumAt, Checksum(slot, (folder.size() + message.size()) * sizeof(char16_t)));
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(slot, kSlotMark.data(), kSlotMark.size());
    return true;
}

void CScanBreadcrumb::Clear()
{
    if (m_fd >= 0 && ::ftruncate(m_fd, 0) != 0) {
        // The slots stay: the next start hands the same values over once more, which is harmless.
    }
    Close();
}

void CScanBreadcrumb::Close()
{
    if (m_slots != nullptr)
        ::munmap(m_slots, kFileSize);
    m_slots = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

namespace {

bool ReadSlots(int fd, std::u16string& folder, std::u16string& message)
{
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return false;
    std::string bytes(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), kFileSize), '\0');
    const ssize_t read = ReadFull(fd, bytes.data(), bytes.size());
    if (read <= 0)
        return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = static_cast<std::size_t>(read);
    const uint64_t first = WholeSlot(data, size);
    const uint64_t second = size > kSlotSize ? WholeSlot(data + kSlotSize, size - kSlotSize) : 0;
    if (first == 0 && second == 0)
        return false;
    const unsigned char* slot = second > first ? data + kSlotSize : data;
    const uint32_t folderUnits = Get<uint32_t>(slot, kFolderLengthAt);
    const uint32_t messageUnits = Get<uint32_t>(slot, kMessageLengthAt);
    folder.resize(folderUnits);
    message.resize(messageUnits);
    std::memcpy(folder.data(), slot + kTextsAt, folderUnits * sizeof(char16_t));
    std::memcpy(message.data(), slot + kTextsAt + folderUnits * sizeof(char16_t), messageUnits * sizeof(char16_t));
    return true;
}

} // namespace

bool CScanBreadcrumb::Read(const std::u16string& path, std::u16string& folder, std::u16string& message)
{
    UniqueFd file(OpenRegularFile(ToNativePath(path), O_RDONLY | O_NOFOLLOW));
    return ReadSlots(file.Get(), folder, message);
}

bool SettleScanBreadcrumb(const CAppSettings& settings, const std::u16string& path)
{
    // A scan that still runs (in another process) holds the file's lock: its breadcrumb is no
    // crash's, and the file must not be shortened under its mapping.
    UniqueFd file(OpenRegularFile(ToNativePath(path), O_RDWR | O_NOFOLLOW));
    if (file.Get() < 0 || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    std::u16string folder, message;
    if (!ReadSlots(file.Get(), folder, message))
        return false;
    settings.SetString(kSectionDebug, u"LastScannedFolder", folder);
    settings.SetString(kSectionDebug, u"LastScannedMessage", message);
    // Emptied only once the settings store holds the values.
    if (settings.GetString(kSectionDebug, u"LastScannedMessage", u"") == message) {
        if (::ftruncate(file.Get(), 0) != 0) {
            // Handed over again at the next start: harmless.
        }
    }
    return true;
}
