/*
 * Downloads an address into a file and answers connection queries from the network interfaces.
 * Both download entry points go through the Download helper, which converts the address and agent
 * to UTF-8 and turns any exception into false with a message. DownloadImageFile then reopens the
 * written file and names its image type from the first block. The dial-up calls never dial: the
 * entry list is left as given, and connecting only reports the interface state.
 */
#include "system/internet.h"
#include "text/block_file_reader.h"

#include "text/native_path.h"
#include "platform/network_interfaces.h"
#include "platform/url_transfer.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "text/trim.h"

#include <fstream>

namespace {

// Longest failure message handed back, counted in UTF-16 units; longer reasons are cut to this
// length.
constexpr std::size_t kMessageLimit = 255;
// Bytes read back from the downloaded file, although ImageTypeFromFirstBlock only looks at bytes 1
// to 4.
constexpr std::size_t kFirstBlockBytes = 4096;

bool Download(const std::u16string& address, const std::u16string& target, const std::string& agent,
              std::string& error)
{
    // Any exception thrown while setting up or transferring, not only a failed allocation, is
    // reported as "Out of memory." with false.
    try {
        UrlTransferOptions options;
        options.agent = agent;
        return TransferUrlToFile(WideToNarrow(address, kCodePageUtf8, kCodePageUtf8), ToNativePath(target),
                                 options, error);
    } catch (...) {
        error = "Out of memory.";
        return false;
    }
}

} // namespace

int GetRasEntryNames(std::list<std::u16string>& names)
{
    (void)names;
    // The list is never touched and the result is always 1.
    return 1;
}

int IsInternetConnected()
{
    return AnyInterfaceConnected(ReadNetworkInterfaces()) ? 1 : 0;
}

bool ConnectToInternet(const std::u16string& connectionName)
{
    if (connectionName.empty())
        return false;
    // A non-empty name only yields the current connected state.
    return IsInternetConnected() == 1;
}

bool DownloadUrlToFile(const std::u16string& address, const std::u16string& target, std::u16string& message,
                       const std::u16string& agentName)
{
    std::string error;
    const bool done = Download(address, target, WideToNarrow(agentName, kCodePageUtf8, kCodePageUtf8), error);
    if (done) {
        message = u"All data downloaded successfully.";
    } else {
        message = NarrowToWide(error, kCodePageUtf8, kCodePageUtf8);
        if (message.size() > kMessageLimit)
            message.resize(kMessageLimit);
    }
    return done;
}

std::u16string ImageTypeFromFirstBlock(const std::string& block)
{
    if (block.size() <= 5)
        return {};
    // Example: a PNG file starts "\x89PNG\r\n", so bytes 1 to 4 are "PNG\r"; trimming leaves
    // "PNG", which matches "png" without case.
    std::string bytes = block.substr(1, 4);
    // The text stops at the first NUL inside the four bytes.
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.erase(zero);
    std::u16string text = NarrowToWide(bytes, GetACP(), kCodePageUtf8);
    text = TrimRightW(TrimLeftW(text, u" \t\r\n\v\f"), u" \t\r\n\v\f");
    // The first match returns the list's own lower-case spelling, whatever the case in the file.
    for (const char16_t* type : { u"jpg", u"jpeg", u"bmp", u"gif", u"png" }) {
        if (CompareNoCaseW(text, type) == 0)
            return type;
    }
    return {};
}

bool DownloadImageFile(const std::u16string& address, const std::u16string& target, std::u16string& imageType)
{
    imageType.clear();
    std::string error;
    if (!Download(address, target, std::string(), error))
        return false;
    // Once the download has succeeded the result stays true; a file that cannot be opened or read
    // only leaves the type empty.
    try {
        std::ifstream file;
        OpenRegularFileStream(file, ToNativePath(target), kAnyFileSize);
        std::string block(kFirstBlockBytes, '\0');
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        // gcount trims the block to the bytes actually read, so a file shorter than 4096 bytes
        // gives a shorter block.
        block.resize(static_cast<std::size_t>(file.gcount()));
        imageType = ImageTypeFromFirstBlock(block);
    } catch (...) {
        imageType.clear();
    }
    return true;
}

std::u16string GetUrlFolder(const std::u16string& address)
{
    const std::size_t slash = address.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : address.substr(0, slash);
}

int32_t ComputeTransferBlockSize(const int32_t& rate, const int32_t& milliseconds)
{
    constexpr int32_t kSmallest = 4096;
    constexpr int32_t kLargest = 1048576;
    if (rate <= 10)
        return kSmallest;
    // Example: rate 11 and 10 ms give 11 × 0.01 / 8 × 1048576 = 14417.92, returned as 14417; rate
    // 100 and 500 ms give 6553600, which is held to 1048576.
    const double bytes = static_cast<double>(rate) * (static_cast<double>(milliseconds) * 0.001) / 8.0 * 1048576.0;
    // A negative time makes bytes negative, which also gives the smallest block.
    if (!(bytes >= kSmallest))
        return kSmallest;
    if (bytes > kLargest)
        return kLargest;
    return static_cast<int32_t>(bytes);
}
