/*
 * Downloads a release description into a uniquely named temporary file, reads its version and
 * change text from the XML, and compares that version with the program's own. VersionParts and
 * PartValue split each version at its dots into numbers, so the comparison is by number, not by
 * text. CompareVersions can also be called on its own. mkstemp creates the temporary file before
 * the transfer writes to it, and the file is unlinked after the read whether or not the transfer
 * succeeded.
 */
#include "system/releasecheck.h"

#include "platform/url_transfer.h"
#include "system/procquery.h"
#include "text/codepage.h"
#include "text/native_path.h"

#include <algorithm>
#include <pugixml.hpp>
#include <unistd.h>
#include <vector>

namespace {

// Reads one dotted part as a number: blank space around it is ignored, anything that is not
// a plain decimal number reads as 0.
long long PartValue(const std::u16string& part)
{
    size_t b = part.find_first_not_of(u" \t\r\n");
    size_t e = part.find_last_not_of(u" \t\r\n");
    if (b == std::u16string::npos) return 0;
    long long v = 0;
    // Digits are read from the left up to the first other character, so "12rc" reads 12 and "rc1"
    // reads 0. Once the value reaches 10^12, further digits are dropped, which keeps it far from
    // the limit of long long.
    for (size_t i = b; i <= e; ++i) {
        char16_t c = part[i];
        if (c < u'0' || c > u'9') return v;
        if (v < 1000000000000LL) v = v * 10 + (c - u'0');
    }
    return v;
}

// Every dot starts a new part, empty parts included: "1..2" gives 1, 0, 2, and "" gives the single
// part 0.
std::vector<long long> VersionParts(const std::u16string& text)
{
    std::vector<long long> parts;
    size_t start = 0;
    while (true) {
        size_t dot = text.find(u'.', start);
        parts.push_back(PartValue(text.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start)));
        if (dot == std::u16string::npos) break;
        start = dot + 1;
    }
    return parts;
}

} // namespace

int CompareVersions(const std::u16string& ownVersion, const std::u16string& newestVersion)
{
    if (newestVersion.empty()) return -1;
    std::vector<long long> own = VersionParts(ownVersion);
    std::vector<long long> newest = VersionParts(newestVersion);
    // Each part as a number (1.10 is after 1.9, 2.1 after 2.0.9), the first three parts only:
    // a fourth (a build number) never makes a release newer.
    const size_t n = std::min<size_t>(std::max(own.size(), newest.size()), 3);
    // Missing parts count as 0, so "1.2" equals "1.2.0". The first part that differs decides, and
    // a newest release that is older also gives 0.
    for (size_t i = 0; i < n; ++i) {
        long long a = i < own.size() ? own[i] : 0;
        long long b = i < newest.size() ? newest[i] : 0;
        if (b != a) return b > a ? 1 : 0;
    }
    return 0;
}

void ReadUpdateDescription(const std::u16string& path, std::u16string& version, std::u16string& changeText)
{
    pugi::xml_document doc;
    if (!doc.load_file(ToNativePath(path).c_str())) return;
    pugi::xml_node info = doc.child("XML_DIZ_INFO").child("Program_Info");
    if (!info) return;
    pugi::xml_node versionNode = info.child("Program_Version");
    // Without a version element, every child of Program_Info is searched for the change text; with
    // one, only the siblings after it are searched.
    pugi::xml_node from = info.first_child();
    if (versionNode) {
        version = NarrowToWide(versionNode.text().get(), 65001, 65001);
        from = versionNode.next_sibling();
    }
    for (pugi::xml_node n = from; n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && std::string(n.name()) == "Program_Change_Info") {
            changeText = NarrowToWide(n.text().get(), 65001, 65001);
            break;
        }
    }
}

int16_t CheckForNewVersion(const std::u16string& address, const std::u16string& ownVersion,
                           std::u16string& newestVersion, std::u16string& changeText, long timeoutSeconds,
                           const std::atomic<bool>* cancel)
{
    std::u16string folder = GetTempFolder();
    if (folder.empty() || address.empty()) return -1;
    std::string templ = ToNativePath(folder) + "/release-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // mkstemp replaces the X's with a unique suffix and creates the file. Its descriptor is closed
    // here, and only the name is passed to the transfer.
    int fd = mkstemp(buf.data());
    if (fd < 0) return -1;
    ::close(fd);
    std::string target = buf.data();

    int16_t result = -1;
    UrlTransferOptions options;
    options.connectSeconds = timeoutSeconds;
    options.stallSeconds = timeoutSeconds;
    options.totalSeconds = timeoutSeconds;
    options.maximumBytes = 4 * 1024 * 1024;
    options.cancel = cancel;
    std::string error;
    if (TransferUrlToFile(WideToNarrow(address, 65001, 65001), target, options, error)) {
        std::u16string version, change;
        ReadUpdateDescription(FromNativePath(target), version, change);
        // A description without a version gives -1 here, and a failed transfer also leaves result
        // at -1.
        result = static_cast<int16_t>(CompareVersions(ownVersion, version));
        if (!version.empty()) newestVersion = version;
        if (!change.empty()) changeText = change;
    }
    ::unlink(target.c_str());
    return result;
}
