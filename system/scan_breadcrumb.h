// The scan's breadcrumb: the folder and the message file the scan is about to key, kept where a
// crash of the process leaves them, so that the next start can name the message it was at.
//
// The settings store keeps the two values Debug/LastScannedFolder and Debug/LastScannedMessage,
// but a settings write per message is a whole read-modify-write of the store. The breadcrumb
// instead is a small file of its own in the data folder, mapped into memory while the scan runs
// (its blocks reserved before it is mapped, so that a full disk refuses the file at the start
// rather than ending the process at a write through the mapping):
// naming a message is a copy into the mapping, which the system keeps in the file however the
// process ends. The scan hands its last values to the settings store once when it ends; a start
// after a crash finds the file still filled and hands them over then (SettleScanBreadcrumb). An
// empty file (or none) means there is nothing to hand over.
//
// The file holds two slots of 64 KiB, written in turns, so that a process killed in the middle
// of a write leaves the other slot whole (naming the message before). A slot: the 8 bytes
// "PRVXBC2\n", a 64-bit write number, the folder's and the message's lengths in UTF-16 units and a
// checksum (32-bit numbers), 4 bytes of zeros, then both texts in UTF-16, all in the machine's
// byte order. Of the slots whose mark, lengths and checksum fit, the one written last counts.
#pragma once

#include "system/app_settings.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char16_t kScanBreadcrumbFileName[] = u"Breadcrumb.dat";

class CScanBreadcrumb {
public:
    CScanBreadcrumb() = default;
    ~CScanBreadcrumb();
    CScanBreadcrumb(const CScanBreadcrumb&) = delete;
    CScanBreadcrumb& operator=(const CScanBreadcrumb&) = delete;

    // Why the last Open failed.
    enum class Failure {
        None,
        InUse,    // another scan holds the file: it keeps the breadcrumb
        NoRoom,   // the disk has no room for the file's blocks (or refuses to reserve them)
        NotOpened // the file cannot be made, opened or mapped
    };

    // Opens (making it when missing, never through a link) the breadcrumb file, reserves its
    // blocks and maps it, its slots emptied; false when it cannot be (LastFailure says why), and
    // Write then does nothing.
    [[nodiscard]] bool Open(const std::u16string& path);
    Failure LastFailure() const { return m_failure; }
    bool IsOpen() const { return m_slots != nullptr; }
    // Puts both texts into the next slot (a message path beyond the slot's room is cut).
    [[nodiscard]] bool Write(std::u16string_view folder, std::u16string_view message);
    // Empties the file (its values have been handed over) and closes it.
    void Clear();
    // Closes the file, leaving what it holds.
    void Close();

    // The values of the slot at path; false when there is no file, it is empty or its slot is
    // not whole.
    [[nodiscard]] static bool Read(const std::u16string& path, std::u16string& folder, std::u16string& message);

private:
    int m_fd = -1;
    unsigned char* m_slots = nullptr; // the mapped file
    uint64_t m_written = 0;           // the number of the last write
    Failure m_failure = Failure::None;
};

// What reserves the file's blocks (posix_fallocate's contract: 0 or an error number); tests put
// a failing one in place and null restores the system's.
using ScanBreadcrumbReserve = int (*)(int fd, long long size);
void SetScanBreadcrumbReserve(ScanBreadcrumbReserve reserve);

// Hands the values a scan left in the breadcrumb file at path (a scan that never ended) to the
// settings store's Debug values and empties the file. True when there were values to hand over.
bool SettleScanBreadcrumb(const CAppSettings& settings, const std::u16string& path);
