#pragma once
// Internet helpers: dial-up entries and the connected state, downloads of an address to a
// file, the folder of an address and a transfer block size.
//
// There is no dial-up here: the phone book is empty and nothing can be dialled; the
// connected state is answered from the network interfaces.

#include <cstdint>
#include <list>
#include <string>

// Appends the names of the dial-up phone-book entries (there are none here) and gives 1.
int GetRasEntryNames(std::list<std::u16string>& names);

// 1 when a network interface other than loopback is up and holds an address, else 0.
int IsInternetConnected();

// False for an empty name; true when connected (there is no dial-up to try otherwise).
bool ConnectToInternet(const std::u16string& connectionName);

// Downloads the address (https, http or file) into the target file. True with the message
// "All data downloaded successfully." when the whole answer was written; false with the
// reason (at most 255 characters) when not, and then no partial file is left under the
// target's name and an existing target is unchanged.
bool DownloadUrlToFile(const std::u16string& address, const std::u16string& target, std::u16string& message,
                       const std::u16string& agentName);

// Downloads the address into the target file like DownloadUrlToFile and reads the image
// type from the first bytes: "png" for a PNG signature, otherwise one of "jpg", "jpeg",
// "bmp", "gif" when bytes 1 to 4 spell it, else empty. False when the download failed.
bool DownloadImageFile(const std::u16string& address, const std::u16string& target, std::u16string& imageType);

// The image type named by bytes 1 to 4 of a first block longer than 5 bytes (see above).
std::u16string ImageTypeFromFirstBlock(const std::string& block);

// The text before the last "/"; empty when there is none.
std::u16string GetUrlFolder(const std::u16string& address);

// A transfer block for a rate and a time in milliseconds: 4096 for a rate of 10 or less,
// else rate * seconds / 8 MiB, held between 4096 and 1048576.
int32_t ComputeTransferBlockSize(const int32_t& rate, const int32_t& milliseconds);
