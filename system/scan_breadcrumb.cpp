#include "system/scan_breadcrumb.h"

#include "platform/fd_io.h"
#include "platform/native_path.h"
#include "system/settings_keys.h"
#include "text/codepage.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kSlotMark{"PRVXBC1\n", 8};
constexpr std::size_t kSlotHeaderSize = kSlotMark.size() + 12;
// A slot larger than this is not one the scan wrote.
constexpr uint32_t kMaxTextBytes = 1u << 20;

void PutNumber(std::string& slot, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        slot[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetNumber(std::string_view slot, std::size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(slot[at + static_cast<std::size_t>(i)])) << (8 * i);
    return value;
}

// FNV-1a over both texts: enough to tell a torn slot from a whole one.
uint32_t Checksum(std::string_view texts)
{
    uint32_t hash = 2166136261u;
    for (const char c : texts) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

CScanBreadcrumb::~CScanBreadcrumb()
{
    Close();
}

bool CScanBreadcrumb::Open(const std::u16string& path)
{
    Close();
    m_fd = ::open(ToNativePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return false;
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return false;
    }
    return true;
}

bool CScanBreadcrumb::Write(const std::u16string& folder, const std::u16string& message)
{
    if (m_fd < 0)
        return false;
    m_slot.assign(kSlotHeaderSize, '\0');
    std::memcpy(m_slot.data(), kSlotMark.data(), kSlotMark.size());
    m_slot += WideToNarrow(folder, 65001, 65001);
    const std::size_t folderBytes = m_slot.size() - kSlotHeaderSize;
    m_slot += WideToNarrow(message, 65001, 65001);
    const std::size_t messageBytes = m_slot.size() - kSlotHeaderSize - folderBytes;
    if (folderBytes + messageBytes > kMaxTextBytes)
        return false;
    PutNumber(m_slot, kSlotMark.size(), static_cast<uint32_t>(folderBytes));
    PutNumber(m_slot, kSlotMark.size() + 4, static_cast<uint32_t>(messageBytes));
    PutNumber(m_slot, kSlotMark.size() + 8, Checksum(std::string_view(m_slot).substr(kSlotHeaderSize)));
    // One write at the start: a shorter slot leaves older bytes behind it, which the lengths exclude.
    ssize_t written;
    do
        written = ::pwrite(m_fd, m_slot.data(), m_slot.size(), 0);
    while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(m_slot.size());
}

void CScanBreadcrumb::Clear()
{
    if (m_fd >= 0 && ::ftruncate(m_fd, 0) != 0) {
        // The slot stays: the next start hands the same values over once more, which is harmless.
    }
    Close();
}

void CScanBreadcrumb::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CScanBreadcrumb::Read(const std::u16string& path, std::u16string& folder, std::u16string& message)
{
    UniqueFd file(::open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size < static_cast<off_t>(kSlotHeaderSize))
        return false;
    std::string header(kSlotHeaderSize, '\0');
    if (ReadFull(file.Get(), header.data(), header.size()) != static_cast<ssize_t>(header.size()) ||
        std::string_view(header).substr(0, kSlotMark.size()) != kSlotMark)
        return false;
    const uint32_t folderBytes = GetNumber(header, kSlotMark.size());
    const uint32_t messageBytes = GetNumber(header, kSlotMark.size() + 4);
    if (folderBytes > kMaxTextBytes || messageBytes > kMaxTextBytes - folderBytes ||
        static_cast<uint64_t>(info.st_size) < kSlotHeaderSize + folderBytes + messageBytes)
        return false;
    std::string texts(folderBytes + messageBytes, '\0');
    if (ReadFull(file.Get(), texts.data(), texts.size()) != static_cast<ssize_t>(texts.size()) ||
        Checksum(texts) != GetNumber(header, kSlotMark.size() + 8))
        return false;
    folder = NarrowToWide(std::string_view(texts).substr(0, folderBytes), 65001, 65001);
    message = NarrowToWide(std::string_view(texts).substr(folderBytes), 65001, 65001);
    return true;
}

bool SettleScanBreadcrumb(const CAppSettings& settings, const std::u16string& path)
{
    std::u16string folder, message;
    if (!CScanBreadcrumb::Read(path, folder, message))
        return false;
    settings.SetString(kSectionDebug, u"LastScannedFolder", folder);
    settings.SetString(kSectionDebug, u"LastScannedMessage", message);
    // Emptied only once the settings store holds the values.
    if (settings.GetString(kSectionDebug, u"LastScannedMessage", u"") == message) {
        UniqueFd file(::open(ToNativePath(path).c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
        if (file.Get() >= 0 && ::ftruncate(file.Get(), 0) != 0) {
            // Handed over again at the next start: harmless.
        }
    }
    return true;
}
