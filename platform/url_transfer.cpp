/*
 * Downloads an address with libcurl into a CReplacementFile, which writes beside the target and is
 * committed only after curl_easy_perform succeeds, or discarded otherwise. Two callbacks share the
 * transfer's state: WriteToReplacement receives the body and holds it to the byte cap through a
 * TransferTarget on the stack, and CancelWhenAsked polls the caller's flag. After the transfer,
 * the error text is chosen in a fixed order: cancellation, then the local cap, then libcurl's own
 * message.
 */
#include "platform/url_transfer.h"

#include "platform/replacement_file.h"

#include <curl/curl.h>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

struct TransferTarget {
    CReplacementFile* file;
    // Compared against bytes already written plus the arriving chunk.
    std::int64_t maximumBytes; // 0: no limit
    // Set only by the write callback, so that a failure caused by the cap can be told apart from
    // any other write failure.
    bool tooLarge = false;
};

// Counts what arrives as well: an answer that announces no length is held to the cap here
// (returning less than given makes libcurl end the transfer).
size_t WriteToReplacement(char* data, size_t size, size_t count, void* user)
{
    auto* target = static_cast<TransferTarget*>(user);
    const size_t bytes = size * count;
    if (target->maximumBytes > 0 &&
        target->file->Size() + bytes > static_cast<std::uint64_t>(target->maximumBytes)) {
        target->tooLarge = true;
        return 0;
    }
    // A failed write also returns 0, which makes libcurl end the transfer with a write error that
    // is reported through its message.
    return target->file->Write(std::string_view(data, bytes)) ? bytes : 0;
}

// libcurl asks this at least once a second while it connects and transfers; an answer other
// than 0 ends the transfer.
int CancelWhenAsked(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel->load() ? 1 : 0;
}

} // namespace

bool TransferUrlToFile(const std::string& url, const std::string& target, const UrlTransferOptions& options,
                       std::string& error)
{
    error.clear();
    if (url.empty() || target.empty()) {
        error = "No address or no target file.";
        return false;
    }
    CReplacementFile file(target);
    if (!file.IsOpen()) {
        error = "The target file cannot be created.";
        return false;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        error = "The Internet session cannot be opened.";
        return false;
    }
    // Zeroed so that an empty first byte later means libcurl left no message and
    // curl_easy_strerror is used instead.
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http,file");
    // A redirect can never lead to a file address, even though a file address is accepted as the
    // starting address.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // An http status of 400 or above fails the transfer instead of saving the error page as the
    // file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which a program with several threads
    // needs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectSeconds);
    if (options.stallSeconds > 0) {
        // The transfer is ended when it stays below 1 byte per second for stallSeconds.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
    }
    if (options.totalSeconds > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, options.totalSeconds);
    // libcurl refuses an answer whose announced length is above the cap, with its own message;
    // answers without a length are caught by the write callback instead.
    if (options.maximumBytes > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maximumBytes));
    if (!options.agent.empty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, options.agent.c_str());
    if (options.cancel != nullptr) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CancelWhenAsked);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.cancel));
        // The progress callback is never called while NOPROGRESS is left at its default.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToReplacement);
    TransferTarget sink{&file, options.maximumBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode result = curl_easy_perform(curl);
    // The message is a local array, so it can still be read after the handle is cleaned up.
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        if (result == CURLE_ABORTED_BY_CALLBACK)
            error = "The transfer was cancelled.";
        else if (sink.tooLarge)
            error = "The answer is larger than " + std::to_string(options.maximumBytes) + " bytes.";
        else
            error = message[0] != '\0' ? message : curl_easy_strerror(result);
        // The partial bytes are dropped, so the target keeps its earlier content or stays absent.
        file.Discard();
        return false;
    }
    if (!file.Commit()) {
        error = "The downloaded data cannot be written to the target file.";
        return false;
    }
    return true;
}
