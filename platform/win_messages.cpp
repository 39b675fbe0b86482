/*
 * Turns an error code into English message text. It looks the code up in a fixed table of Windows
 * texts, built on the first call and only read after that. Failing that, a code that
 * WinErrorFromErrno built from an errno value gets the C library's untranslated description of
 * that value. Any other code gets an empty string.
 */
#include "platform/win_messages.h"

#include "platform/win_error.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// The digits are ASCII, with a leading minus sign for a negative number, so widening each char to
// one char16_t keeps the text. For example, 200 gives u"200".
std::u16string DecimalText(int number)
{
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

std::u16string SystemErrorMessage(uint32_t code)
{
    // A function-local static is built once, safely even when threads race to the first call, and
    // is only read afterwards. A Windows code without an entry here, such as ERROR_INVALID_DATA,
    // falls through to the checks below.
    static const std::map<uint32_t, const char16_t*> texts = {
        {ERROR_SUCCESS, u"The operation completed successfully."},
        {ERROR_INVALID_FUNCTION, u"Incorrect function."},
        {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
        {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file."},
        {ERROR_ACCESS_DENIED, u"Access is denied."},
        {ERROR_INVALID_HANDLE, u"The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command."},
        {ERROR_NOT_SAME_DEVICE, u"The system cannot move the file to a different disk drive."},
        {ERROR_NO_MORE_FILES, u"There are no more files."},
        {ERROR_WRITE_PROTECT, u"The media is write protected."},
        {ERROR_SHARING_VIOLATION, u"The process cannot access the file because it is being used by another process."},
        {ERROR_LOCK_VIOLATION,
         u"The process cannot access the file because another process has locked a portion of the file."},
        {ERROR_HANDLE_DISK_FULL, u"The disk is full."},
        {ERROR_NOT_SUPPORTED, u"The request is not supported."},
        {ERROR_FILE_EXISTS, u"The file exists."},
        {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
        {ERROR_BROKEN_PIPE, u"The pipe has been ended."},
        {ERROR_DISK_FULL, u"There is not enough space on the disk."},
        {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
        {ERROR_FILE_TOO_LARGE, u"The file size exceeds the limit allowed and cannot be saved."},
        {ERROR_DIR_NOT_EMPTY, u"The directory is not empty."},
        {ERROR_BUSY, u"The requested resource is in use."},
        {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
        {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long."},
        {ERROR_MORE_DATA, u"More data is available."},
        {ERROR_NO_MORE_ITEMS, u"No more data is available."},
        {ERROR_DIRECTORY, u"The directory name is invalid."},
        {ERROR_CANTREAD, u"The configuration registry key could not be read."},
        {ERROR_CANTWRITE, u"The configuration registry key could not be written."},
        {ERROR_KEY_DELETED, u"Illegal operation attempted on a registry key that has been marked for deletion."},
        {ERROR_BAD_UNIT, u"The system cannot find the device specified."},
        {ERROR_NOT_READY, u"The device is not ready."},
        {ERROR_DEV_NOT_EXIST, u"The specified network resource or device is no longer available."},
        {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not supported on this system."},
        {ERROR_NOACCESS, u"Invalid access to memory location."},
        {ERROR_IO_DEVICE, u"The request could not be performed because of an I/O device error."},
        {ERROR_TOO_MANY_LINKS, u"An attempt was made to create more links on a file than the file system supports."},
        {ERROR_FILE_CORRUPT, u"The file or directory is corrupted and unreadable."},
        {ERROR_TIMEOUT, u"This operation returned because the timeout period expired."},
        {ERROR_CANT_RESOLVE_FILENAME, u"The name of the file cannot be resolved by the system."},
    };
    // Every code in the table lies below kErrnoErrorBase, so checking the table first never hides
    // the errno text of a code built from errno.
    auto it = texts.find(code);
    if (it != texts.end())
        return it->second;
    // A system error without a Windows code of its meaning: the system's own text, in English
    // whatever the locale (the untranslated text, not strerror's).
    if (const int error = ErrnoOfWinError(code); error != 0) {
        // This glibc function returns the untranslated description, or null for a number it has no
        // description for. For example, a code carrying errno 200 reads "System error 200."
        const char* text = ::strerrordesc_np(error);
        if (text == nullptr)
            return u"System error " + DecimalText(error) + u".";
        // The library's descriptions are ASCII and end without a full stop, so each byte widens to
        // one UTF-16 unit, and the appended "." gives them the table's sentence form.
        std::u16string out(text, text + std::strlen(text));
        return out + u".";
    }
    // This is reached for a Windows code with no entry, because ErrnoOfWinError gives 0 for such a
    // code.
    return std::u16string();
}
