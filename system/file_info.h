#pragma once
// The description of one file on disk: path, name and folder, its times as texts, minute
// counts and ages, its size and size text, optionally its shell icons, and the members the
// MIME reader sets for the parts of a message it saves as files.

#include "system/dir_list.h"
#include "system/shell_icons.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct STR_FILE_INFO {
    std::u16string path;
    std::u16string fileName;  // with extension
    std::u16string folder;    // ending in "/"
    CIconHandle smallIcon;    // only when asked for
    CIconHandle largeIcon;
    std::u16string creationText;
    std::u16string lastWriteText;
    std::u16string lastAccessText;
    int32_t creationSeconds = 0; // seconds since 1970
    int32_t lastWriteSeconds = 0;
    int32_t lastAccessSeconds = 0;
    int32_t creationMinutes = 0; // minutes since 1970
    int32_t lastWriteMinutes = 0;
    int32_t lastAccessMinutes = 0;
    int32_t creationAge = 0; // minutes from the time to now
    int32_t lastWriteAge = 0;
    int32_t lastAccessAge = 0;
    int32_t size = 0; // low 32 bits
    std::u16string sizeText;
    int32_t external = 0; // 0: a part the MIME reader wrote, 1: a file a message only names
    std::string contentId;
    std::string contentDisposition;
    std::u16string partName; // the name the message gives the part
    std::u16string secondText;
    std::u16string originalLocation; // the address a downloaded file came from; empty unless set
    uint8_t filled = 0;
    uint8_t exists = 0;
    uint8_t flags[4] = {};
    // For a part of a message: the file name its Content-Disposition gives, decoded (partName
    // takes the Content-Type's name first); empty when it gives none.
    std::u16string dispositionName;
    // For a part of a message: the raw value of its Content-Type; empty when it has none.
    std::string contentType;
    // 1: the message gives the part no name; partName is one the reader made for it.
    uint8_t madeName = 0;
};

// Fills the record from the path, once: a filled record is returned unchanged. The part
// name becomes the file name when it is empty; times, size and icons only when the file
// exists.
STR_FILE_INFO& FillFileInformation(STR_FILE_INFO& record, const std::u16string& path, bool smallIcon, bool largeIcon);

// Fills the record from a listing entry, once; the times are shown as local dates in the
// format given (strftime-style), or as the short date and the time with seconds.
STR_FILE_INFO& FillFileInformationFromEntry(STR_FILE_INFO& record, const STR_DIR_ITEM& entry, bool smallIcon,
                                            bool largeIcon, const std::u16string& format);

// The index of the first record whose path equals the path without case, with a copy of
// it; -1 when none.
int FindFileInfoByPath(const std::u16string& path, const std::vector<STR_FILE_INFO>& records, STR_FILE_INFO& found);
int FindFileInfoByPathLocked(const std::u16string& path, const std::vector<STR_FILE_INFO>& records,
                             STR_FILE_INFO& found, std::mutex& lock);

// Destroys the icons of every record and empties the vector.
void ReleaseFileInfoIcons(std::vector<STR_FILE_INFO>& records);
