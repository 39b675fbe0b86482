#include "mailclient/mail_client_host.h"
#include "text/block_file_reader.h"

#include "text/native_path.h"
#include "platform/replacement_file.h"
#include "text/codepage.h"
#include "text/date_time.h"
#include "text/nocase.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// Splits bytes into lines as they come, in one pass. A line ends at LF, with any CRs right
// before it dropped (CR LF, and the CR CR LF of a twice-converted file, are one line end), or
// at a CR that no LF follows (a file with CR-only line ends): a run of such CRs ends the line
// and leaves an empty line for each further CR.
class CLineSplitter {
public:
    explicit CLineSplitter(const std::function<bool(std::string& line)>& emit) : m_emit(emit) {}

    bool Add(const char* bytes, size_t count)
    {
        // The next CR and the next LF of the block, each found once.
        const char* const end = bytes + count;
        const char* nextReturn = nullptr;
        const char* nextFeed = nullptr;
        const auto find = [end](const char* from, char c) {
            const void* found = std::memchr(from, c, static_cast<size_t>(end - from));
            return found != nullptr ? static_cast<const char*>(found) : end;
        };
        size_t i = 0;
        while (i < count) {
            if (nextReturn == nullptr || nextReturn < bytes + i)
                nextReturn = find(bytes + i, '\r');
            if (nextFeed == nullptr || nextFeed < bytes + i)
                nextFeed = find(bytes + i, '\n');
            const size_t j = static_cast<size_t>(std::min(nextReturn, nextFeed) - bytes);
            if (j > i) {
                if (m_carriageReturns > 0 && !EndAtCarriageReturns())
                    return false;
                m_line.append(bytes + i, j - i);
            }
            if (j == count)
                break;
            if (bytes[j] == '\r') {
                ++m_carriageReturns;
            } else {
                m_carriageReturns = 0;
                if (!Emit())
                    return false;
            }
            i = j + 1;
        }
        return true;
    }

    // The last line, which may lack its end.
    bool Finish()
    {
        if (m_carriageReturns > 0)
            return EndAtCarriageReturns();
        return m_line.empty() || Emit();
    }

private:
    bool Emit()
    {
        const bool ok = m_emit(m_line);
        m_line.clear();
        return ok;
    }
    bool EndAtCarriageReturns()
    {
        for (; m_carriageReturns > 0; --m_carriageReturns)
            if (!Emit())
                return false;
        return true;
    }

    const std::function<bool(std::string& line)>& m_emit;
    std::string m_line;
    size_t m_carriageReturns = 0;
};

// The converted lines are written in blocks of about this size, not one write per line.
constexpr size_t kWriteBlock = 65536;

// Copies the source line by line into the target through the converter, which appends the
// target's lines (each ended by CR LF). The target is replaced only once the whole source was
// read: a source that cannot be opened or read leaves it as it was (false, as for a target that
// cannot be written; the thread's last error then tells why).
bool ConvertLines(const std::u16string& source, const std::u16string& target,
                  const std::function<void(std::string& line, std::string& out)>& convert)
{
    const int fd = OpenRegularFileForReading(ToNativePath(source));
    if (fd < 0)
        return false;
    CReplacementFile out(ToNativePath(target));
    std::string converted;
    converted.reserve(kWriteBlock);
    const std::function<bool(std::string&)> emit = [&](std::string& line) {
        convert(line, converted);
        if (converted.size() < kWriteBlock)
            return true;
        const bool written = out.Write(converted);
        converted.clear();
        return written;
    };
    CLineSplitter lines(emit);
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
        ok = lines.Add(block, static_cast<size_t>(got));
    }
    ::close(fd);
    if (ok)
        ok = lines.Finish();
    if (ok)
        ok = out.Write(converted);
    return ok && out.Commit();
}

} // namespace

void CMailClientHost::ConvertMboxSeparators(const std::u16string& source, const std::u16string& target)
{
    // A separator opens the file or follows an empty line; a body line that merely begins
    // with "From " and ends in a date is the message's own text and stays as it is.
    bool afterEmptyLine = true;
    ConvertLines(source, target, [&](std::string& line, std::string& out) {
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
