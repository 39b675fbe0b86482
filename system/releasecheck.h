// Whether a newer release of the program has been published: the release description (an XML
// document) is downloaded, its newest version compared with the program's own.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// -1: no information (nothing downloaded, or no version in the description); 0: the program is
// current; 1: a newer release exists. newestVersion and changeText are set only when the
// description holds them. The downloaded copy is always deleted. The address may be https,
// http or file; a download that takes longer than timeoutSeconds fails, and so does one whose
// cancel flag (when given) is set meanwhile.
int16_t CheckForNewVersion(const std::u16string& address, const std::u16string& ownVersion,
                           std::u16string& newestVersion, std::u16string& changeText, long timeoutSeconds = 20,
                           const std::atomic<bool>* cancel = nullptr);

// Reads "XML_DIZ_INFO/Program_Info/Program_Version" and the "Program_Change_Info" after it.
// A file that does not load leaves both outputs unchanged.
void ReadUpdateDescription(const std::u16string& path, std::u16string& version, std::u16string& changeText);

// Compares the first three parts of dotted version numbers, each as a number (missing parts
// count as 0; a fourth part is not compared): 1 when newest is greater than own, 0 when not,
// -1 when newest is empty.
int CompareVersions(const std::u16string& ownVersion, const std::u16string& newestVersion);
