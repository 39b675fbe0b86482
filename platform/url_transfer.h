#pragma once
// Downloads over https, http and file addresses (libcurl): the stand-in for the Internet
// session functions and the URL moniker download. Certificates and host names are checked,
// redirects are followed to https and http addresses only, and every transfer has time
// limits, so that no download hangs.

#include <atomic>
#include <cstdint>
#include <string>

struct UrlTransferOptions {
    // Seconds to reach the server.
    long connectSeconds = 30;
    // Seconds without a single byte before the transfer is given up.
    long stallSeconds = 60;
    // Seconds for the whole transfer; 0: no limit.
    long totalSeconds = 0;
    // The largest answer taken; 0: no limit.
    std::int64_t maximumBytes = 0;
    // The User-Agent sent over http; empty: none.
    std::string agent;
    // When given: the transfer is given up (a failure) soon after the flag is set, from any
    // thread, so that a window that closes need not wait for the time limits.
    const std::atomic<bool>* cancel = nullptr;
};

// Downloads the address into the target file (a native path). The bytes are written beside
// the target and take its place only when the transfer completed, so a failed download
// leaves neither a partial file under the target's name nor a changed target. An http
// answer other than 2xx is a failure. On failure the error text says why.
bool TransferUrlToFile(const std::string& url, const std::string& target, const UrlTransferOptions& options,
                       std::string& error);
