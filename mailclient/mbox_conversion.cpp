#include "mailclient/mail_client_host.h"

#include "platform/native_path.h"
#include "platform/replacement_file.h"
#include "text/codepage.h"
#include "text/date_time.h"
#include "text/nocase.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace {

constexpr size_t kCtimeLength = 24;
constexpr std::string_view kPlaceholderSeparator = "From ???@??? ";

bool IsCtimeDate(std::string_view text)
{
    COleDateTime date;
    return text.size() == kCtimeLength &&
           ParseCtimeDate(NarrowToWide(text, kCodePageUtf8, kCodePageUtf8), date);
}

void RemoveCarriageReturns(std::string& line)
{
    std::erase(line, '\r');
}

// Copies the source line by line into the target through the converter, which appends the
// target's lines (each ended by CR LF). The target is replaced only once the whole source was
// read: a source that cannot be opened or read leaves it as it was.
void ConvertLines(const std::u16string& source, const std::u16string& target,
                  const std::function<void(std::string& line, std::string& out)>& convert)
{
    const int fd = ::open(ToNativePath(source).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    CReplacementFile out(ToNativePath(target));
    std::string pending;
    std::string line;
    std::string converted;
    bool ok = out.IsOpen();
    char block[65536];
    while (ok) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        pending.append(block, static_cast<size_t>(got));
        size_t start = 0;
        for (size_t end; ok && (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            line.assign(pending, start, end - start);
            converted.clear();
            convert(line, converted);
            ok = out.Write(converted);
        }
        pending.erase(0, start);
    }
    ::close(fd);
    if (ok && !pending.empty()) { // the last line, without a line feed
        converted.clear();
        convert(pending, converted);
        ok = out.Write(converted);
    }
    if (ok)
        out.Commit();
}

} // namespace

void CMailClientHost::ConvertMboxSeparators(const std::u16string& source, const std::u16string& target)
{
    // A separator opens the file or follows an empty line; a body line that merely begins
    // with "From " and ends in a date is the message's own text and stays as it is.
    bool afterEmptyLine = true;
    ConvertLines(source, target, [&](std::string& line, std::string& out) {
        RemoveCarriageReturns(line);
        if (afterEmptyLine && line.size() > kCtimeLength && line.starts_with("From ") &&
            IsCtimeDate(std::string_view(line).substr(line.size() - kCtimeLength)))
            line = "From - " + line.substr(line.size() - kCtimeLength);
        afterEmptyLine = line.empty();
        out += line;
        out += "\r\n";
    });
}

void CMailClientHost::ConvertPlaceholderSenderMbox(const std::u16string& source, const std::u16string& target)
{
    bool inHeaders = false;
    ConvertLines(source, target, [&](std::string& line, std::string& out) {
        RemoveCarriageReturns(line);
        // The header block ends at the first empty line, whether the file ends its lines with
        // CR LF or LF alone.
        if (inHeaders && line.empty())
            inHeaders = false;
        if (inHeaders && line.size() >= 14 && EqualsNoCaseA(std::string_view(line).substr(0, 14), "Content-Type: ") &&
            FindNoCaseA(line, "text/plain") < 0 && FindNoCaseA(line, "text/html") < 0)
            line = "Content-Type: text/html";
        // Only "From ???@??? " with a date that ends the line is a separator; text glued in
        // front of one (an export that lost a line end) becomes a line of its own.
        const size_t at = line.find(kPlaceholderSeparator);
        if (at != std::string::npos && line.size() - at == kPlaceholderSeparator.size() + kCtimeLength &&
            IsCtimeDate(std::string_view(line).substr(line.size() - kCtimeLength))) {
            inHeaders = true;
            if (at > 0) {
                out.append(line, 0, at);
                out += "\r\n";
                line.erase(0, at);
            }
            line.replace(0, kPlaceholderSeparator.size(), "From - ");
        }
        out += line;
        out += "\r\n";
    });
}
