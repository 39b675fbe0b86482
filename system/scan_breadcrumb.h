// The scan's breadcrumb: the folder and the message file the scan is about to key, kept where a
// crash of the process leaves them, so that the next start can name the message it was at.
//
// The settings store keeps the two values Debug/LastScannedFolder and Debug/LastScannedMessage,
// but a settings write per message is a whole read-modify-write of the store. The breadcrumb
// instead is a small file of its own in the data folder with one slot at its start, rewritten in
// place by a single positioned write per message. The scan hands its last values to the settings
// store once when it ends; a start after a crash finds the slot still filled and hands them over
// then (SettleScanBreadcrumb). An empty file (or none) means there is nothing to hand over.
//
// Slot layout: the 8 bytes "PRVXBC1\n", the folder's and the message's UTF-8 lengths and a
// checksum of both texts (three 32-bit little-endian numbers), then the two texts. A slot whose
// mark, lengths or checksum do not fit (a torn write) is read as empty.
#pragma once

#include "system/app_settings.h"

#include <cstdint>
#include <string>

inline constexpr char16_t kScanBreadcrumbFileName[] = u"Breadcrumb.dat";

class CScanBreadcrumb {
public:
    CScanBreadcrumb() = default;
    ~CScanBreadcrumb();
    CScanBreadcrumb(const CScanBreadcrumb&) = delete;
    CScanBreadcrumb& operator=(const CScanBreadcrumb&) = delete;

    // Opens (making it when missing, never through a link) the breadcrumb file for writing;
    // false when it cannot be opened, and Write then does nothing.
    bool Open(const std::u16string& path);
    bool IsOpen() const { return m_fd >= 0; }
    // Puts both texts into the slot with one write.
    bool Write(const std::u16string& folder, const std::u16string& message);
    // Empties the file (its values have been handed over) and closes it.
    void Clear();
    void Close();

    // The values of the slot at path; false when there is no file, it is empty or its slot is
    // not whole.
    static bool Read(const std::u16string& path, std::u16string& folder, std::u16string& message);

private:
    int m_fd = -1;
    std::string m_slot; // reused from message to message
};

// Hands the values a scan left in the breadcrumb file at path (a scan that never ended) to the
// settings store's Debug values and empties the file. True when there were values to hand over.
bool SettleScanBreadcrumb(const CAppSettings& settings, const std::u16string& path);
