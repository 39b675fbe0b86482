#include "platform/journalfile.h"

#include "platform/fd_io.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstring>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xxhash.h>

#include "platform/file_operations.h"
#include "platform/file_steps.h"
#include "platform/kept_copies.h"
#include "text/native_path.h"
#include "platform/replacement_file.h"
#include "platform/utf8names.h"
#include "platform/win_error.h"
#include "text/block_file_reader.h"

namespace {

std::atomic<std::size_t> g_compactThreshold{1u << 20};
std::atomic<unsigned> g_lockLimitMs{10000};

// The journal's first line: a mark, the 64-bit change counter, a line end.
constexpr char kJournalMark[8] = {'P', 'R', 'V', 'X', 'J', 'R', 'N', 'L'};
constexpr std::size_t kJournalHeader = 17;
std::atomic<pid_t> g_pid{0};

void ForgetPid()
{
    g_pid = 0;
}

// The process id, asked of the system once per process (and again in a forked child).
pid_t CurrentPid()
{
    static const bool registered = [] { return ::pthread_atfork(nullptr, nullptr, ForgetPid) == 0; }();
    pid_t pid = g_pid.load();
    if (pid == 0 || !registered) {
        pid = ::getpid();
        g_pid = pid;
    }
    return pid;
}

constexpr std::size_t kDigestChars = 16;
// The room that Change keeps in its buffers between calls.
constexpr std::size_t kKeptBufferBytes = 1u << 16;

// A checksum as 16 lower-case hex digits.
void DigestText(unsigned long long value, char (&out)[kDigestChars])
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 15; i >= 0; --i) {
        out[i] = kDigits[value & 15];
        value >>= 4;
    }
}

// The line checksum: 16 lower-case hex digits of the text's XXH64.
void Digest(std::string_view text, char (&out)[kDigestChars])
{
    DigestText(XXH64(text.data(), text.size(), 0), out);
}

// Reads the bytes from..to; false when a read failed (out then holds what came before).
bool ReadRange(int fd, off_t from, off_t to, std::string& out)
{
    out.resize(static_cast<std::size_t>(to - from));
    std::size_t done = 0;
    bool failed = false;
    while (done < out.size()) {
        ssize_t got = ::pread(fd, out.data() + done, out.size() - done, from + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        failed = got < 0;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    out.resize(done);
    return done > 0 && !failed;
}

// The whole file; false when it cannot be opened or read to the end of the size it had, and for
// anything but a regular file (a named pipe would hold the reader for ever, a device never ends).
bool ReadWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    int64_t size = 0;
    const int fd = OpenRegularFileForReading(path, &size);
    if (fd < 0)
        return false;
    if (size > kSmallFileMostBytes) { // damaged: refused before anything of it is read
        ::close(fd);
        return false;
    }
    const bool read =
        (size == 0 || ReadRange(fd, 0, static_cast<off_t>(size), out)) && out.size() == static_cast<std::size_t>(size);
    ::close(fd);
    return read;
}

// Where a journal's change lines begin: after its first line (the mark and the change counter,
// whose bytes may hold anything), or at its start when it has none.
std::size_t JournalBodyStart(std::string_view text)
{
    if (text.size() < kJournalHeader || text.substr(0, sizeof kJournalMark) != std::string_view(kJournalMark, sizeof kJournalMark))
        return 0;
    const std::size_t end = text.find_first_of("\r\n", kJournalHeader - 1);
    return end == std::string_view::npos ? text.size() : end + 1;
}

// Hands each record of one journal line whose checksum holds to apply: "<16 hex digits>
// <change>", or several of them run together where line ends were lost. False when the line
// holds anything else (a damaged record, the remains of a cut write), which is not applied.
bool ForEachCheckedRecord(std::string_view line, FunctionRef<void(std::string_view)> apply)
{
    if (line.empty())
        return true;
    // A line whose line end was lost holds a record and the next: each is found by its own
    // checksum, which is carried along the line once (a damaged line costs what it is long).
    const auto isDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    const auto matches = [](std::string_view digits, unsigned long long value) {
        char digest[kDigestChars];
        DigestText(value, digest);
        return digits == std::string_view(digest, kDigestChars);
    };
    XXH64_state_t* const state = XXH64_createState();
    if (state == nullptr)
        return true; // nothing can be checked, so nothing is applied nor called damaged
    bool whole = false;
    while (line.size() >= 17 && line[16] == ' ') {
        const std::string_view digits = line.substr(0, kDigestChars);
        if (matches(digits, XXH64(line.data() + 17, line.size() - 17, 0))) {
            apply(line.substr(17));
            whole = true;
            break;
        }
        // The next record starts where "<16 hex digits> " follows a change whose checksum holds.
        std::size_t split = std::string_view::npos;
        XXH64_reset(state, 0);
        std::size_t hashed = 17;
        for (std::size_t at = line.find(' ', 17 + kDigestChars); at != std::string_view::npos; at = line.find(' ', at + 1)) {
            const std::size_t next = at - kDigestChars;
            if (!std::all_of(line.begin() + static_cast<std::ptrdiff_t>(next), line.begin() + static_cast<std::ptrdiff_t>(at),
                             isDigit))
                continue;
            XXH64_update(state, line.data() + hashed, next - hashed);
            hashed = next;
            if (matches(digits, XXH64_digest(state))) {
                split = next;
                break;
            }
        }
        if (split == std::string_view::npos)
            break;
        apply(line.substr(17, split - 17));
        line.remove_prefix(split);
    }
    XXH64_freeState(state);
    return whole;
}

// A damaged journal line as the user is told of it: its first 200 characters.
std::u16string NamedJournalLine(std::string_view line)
{
    constexpr std::size_t kNamedChars = 200;
    std::u16string named = Utf8ToName(line.substr(0, kNamedChars * 3));
    named.resize(std::min(named.size(), kNamedChars));
    return named;
}

} // namespace

std::vector<std::u16string> JournalLinesNotRead(std::string_view text)
{
    std::vector<std::u16string> lines;
    std::size_t start = JournalBodyStart(text);
    std::size_t end;
    while ((end = text.find_first_of("\r\n", start)) != std::string_view::npos) {
        const std::string_view line = text.substr(start, end - start);
        if (!ForEachCheckedRecord(line, [](std::string_view) {}))
            lines.push_back(NamedJournalLine(line));
        start = end + 1;
    }
    return lines;
}

std::vector<STR_KEPT_COPY> TakeKeptJournalCopies(const std::string& file)
{
    std::vector<STR_KEPT_COPY> kept;
    const std::string journal = file + ".journal";
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    for (std::string& name : TakeKeptCopyNotes(journal)) {
        std::string text;
        std::vector<std::u16string> lines;
        if (ReadRegularFile(folder + name, text))
            lines = JournalLinesNotRead(text);
        kept.push_back(STR_KEPT_COPY{journal, std::move(name), std::move(lines)});
    }
    return kept;
}

void SetJournalCompactThreshold(std::size_t bytes)
{
    g_compactThreshold = bytes;
}

void SetJournalLockLimit(unsigned milliseconds)
{
    g_lockLimitMs = milliseconds;
}

void AppendChangeField(std::string& line, std::string_view field)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char* escaped;
        switch (field[i]) {
        case '\\': escaped = "\\\\"; break;
        case '\t': escaped = "\\t"; break;
        case '\n': escaped = "\\n"; break;
        case '\r': escaped = "\\r"; break;
        default: continue;
        }
        line.append(field.data() + start, i - start);
        line.append(escaped, 2);
        start = i + 1;
    }
    line.append(field.data() + start, field.size() - start);
}

std::string JoinChangeFields(const std::vector<std::string_view>& fields)
{
    std::size_t size = fields.size();
    for (std::string_view field : fields)
        size += field.size();
    std::string out;
    out.reserve(size + size / 8);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += '\t';
        AppendChangeField(out, fields[i]);
    }
    return out;
}

std::size_t SplitChangeFields(std::string_view change, std::string* fields, std::size_t capacity)
{
    for (std::size_t i = 0; i < capacity; ++i)
        fields[i].clear();
    const char* at = change.data(); // the start of the run not yet copied
    const char* end = at + change.size();
    auto next = [end](const char* from, char c) {
        const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
        return found == nullptr ? end : static_cast<const char*>(found);
    };
    // Runs between tabs and backslashes are copied whole; the next of each is looked up again
    // only once it has been passed.
    const char* tab = next(at, '\t');
    const char* escape = next(at, '\\');
    std::size_t count = 1;
    std::string* current = capacity > 0 ? fields : nullptr;
    for (;;) {
        const char* stop = tab < escape ? tab : escape;
        if (current != nullptr)
            current->append(at, static_cast<std::size_t>(stop - at));
        if (stop == end)
            break;
        if (stop == tab) {
            current = count < capacity ? fields + count : nullptr;
            ++count;
            at = stop + 1;
            tab = next(at, '\t');
        } else if (stop + 1 == end) {
            at = stop; // a backslash that ends the line is kept as it is
            escape = end;
        } else {
            char escaped = stop[1];
            if (current != nullptr)
                *current += escaped == 't' ? '\t' : escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
            at = stop + 2;
            if (tab < at)
                tab = next(at, '\t');
            escape = next(at, '\\');
        }
    }
    return count;
}

std::vector<std::string> SplitChangeFields(std::string_view change)
{
    std::size_t count = 1;
    for (char c : change)
        count += c == '\t';
    std::vector<std::string> fields(count); // an upper bound: escaped tabs count too
    fields.resize(SplitChangeFields(change, fields.data(), fields.size()));
    return fields;
}

CJournaledFile::CJournaledFile(std::string path, std::unique_ptr<CJournaledDocument> document, bool createFolder)
    : m_path(std::move(path)), m_journalPath(m_path + ".journal"), m_document(std::move(document)),
      m_createFolder(createFolder)
{
    std::size_t slash = m_path.rfind('/');
    if (slash == std::string::npos)
        m_folder = ".";
    else if (slash == 0)
        m_folder = "/";
    else
        m_folder = m_path.substr(0, slash);
    m_folderPrefix = slash == std::string::npos ? 0 : slash + 1;
}

CJournaledFile::~CJournaledFile()
{
    std::lock_guard guard(m_mutex);
    if (m_pid == CurrentPid() && m_journalFd >= 0 && LockFolder(true, false)) {
        Sync();
        // Not folded (the file cannot be replaced, or a damaged one kept): the journal keeps every
        // change, and the next run folds it.
        if (m_journalStamp.exists) {
            [[maybe_unused]] const bool folded = CompactLocked();
        }
        UnlockFolder();
    }
    if (m_pid == CurrentPid()) {
        CloseJournal();
        if (m_folderFd >= 0)
            ::close(m_folderFd);
    }
}

void CJournaledFile::MapJournal()
{
    if (m_map != nullptr) {
        ::munmap(m_map, kJournalHeader);
        m_map = nullptr;
        m_counter = nullptr;
    }
    struct stat info {};
    if (m_journalFd < 0 || ::fstat(m_journalFd, &info) != 0 || info.st_size < static_cast<off_t>(kJournalHeader))
        return;
    void* map = ::mmap(nullptr, kJournalHeader, PROT_READ | PROT_WRITE, MAP_SHARED, m_journalFd, 0);
    if (map == MAP_FAILED)
        return;
    if (std::memcmp(map, kJournalMark, sizeof kJournalMark) != 0) {
        ::munmap(map, kJournalHeader);
        return;
    }
    m_map = map;
    m_counter = reinterpret_cast<std::uint64_t*>(static_cast<char*>(map) + sizeof kJournalMark);
}

void CJournaledFile::CloseJournal()
{
    if (m_map != nullptr)
        ::munmap(m_map, kJournalHeader);
    m_map = nullptr;
    m_counter = nullptr;
    if (m_journalFd >= 0)
        ::close(m_journalFd);
    m_journalFd = -1;
}

void CJournaledFile::Bump()
{
    if (m_counter != nullptr)
        m_counterSeen = std::atomic_ref<std::uint64_t>(*m_counter).fetch_add(1) + 1;
}

CJournaledFile::FileStamp CJournaledFile::StampOf(const std::string& path) const
{
    FileStamp stamp;
    struct stat info {};
    // Relative to the open folder when there is one: a shorter walk than the whole path.
    int result = m_folderFd >= 0 ? ::fstatat(m_folderFd, path.c_str() + m_folderPrefix, &info, 0)
                                 : ::stat(path.c_str(), &info);
    if (result != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return stamp;
}

void CJournaledFile::CheckProcess()
{
    pid_t pid = CurrentPid();
    if (m_pid != pid) {
        // Descriptors inherited through fork share their lock with the parent: open our own.
        if (m_folderFd >= 0)
            ::close(m_folderFd);
        m_folderFd = -1;
        CloseJournal();
        m_loaded = false;
        m_pid = pid;
    }
}

bool CJournaledFile::SameJournal(const FileStamp& journal) const
{
    return m_loaded && journal.exists && m_journalStamp.exists && m_journalFd >= 0 &&
           journal.device == m_journalStamp.device && journal.inode == m_journalStamp.inode &&
           journal.size >= m_consumed;
}

bool CJournaledFile::IsCurrent()
{
    if (m_unreadable)
        return false; // tried again at every access, so that a file made readable is seen at once
    if (m_loaded && m_counter != nullptr && m_journalStamp.exists)
        return std::atomic_ref<std::uint64_t>(*m_counter).load() == m_counterSeen;
    // While the journal we read is in place, the file can only have been replaced by a fold of
    // that same journal, which changes nothing the document holds; so the journal alone tells.
    // Without a journal, the file itself is compared (an edit by hand is seen at once then).
    FileStamp journal = StampOf(m_journalPath);
    if (journal.exists)
        return SameJournal(journal) && journal.size == m_journalSeen;
    return m_loaded && !m_journalStamp.exists && StampOf(m_path) == m_fileStamp;
}

bool CJournaledFile::LockFolder(bool exclusive, bool create)
{
    CheckProcess();
    if (m_folderFd < 0) {
        m_folderFd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folderFd < 0 && create && m_createFolder) {
            std::error_code error;
            std::filesystem::create_directories(m_folder, error);
            m_folderFd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (m_folderFd < 0)
            return false;
    }
    // Another process holds the lock for the few milliseconds of a change or a fold; one that
    // holds it past the limit is stuck, and is not waited for any longer.
    m_lockTimedOut = false;
    const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_lockLimitMs.load());
    auto pause = std::chrono::microseconds(200);
    while (::flock(m_folderFd, operation) != 0) {
        if (errno != EINTR && errno != EWOULDBLOCK)
            return false;
        if (errno == EWOULDBLOCK) {
            if (std::chrono::steady_clock::now() >= deadline) {
                m_lockTimedOut = true;
                return false;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(20000));
        }
    }
    return true;
}

void CJournaledFile::UnlockFolder()
{
    ::flock(m_folderFd, LOCK_UN);
}

void CJournaledFile::ReloadAll(const FileStamp& file, const FileStamp& journal)
{
    m_document->Clear();
    std::string text;
    // A file that is there but cannot be read is never replaced: its settings would be lost.
    m_unreadable = file.exists && !ReadWholeFile(m_path, text);
    if (file.exists && !m_unreadable)
        m_document->LoadText(text);
    m_fileLeftOut = file.exists && !m_unreadable && m_document->LeftOutOfFile();
    m_fileStamp = file;
    m_journalStamp = journal;
    m_consumed = 0;
    m_journalSeen = 0;
    m_journalEndsClean = true;
    m_journalDamaged.clear();
    m_loaded = true;
    CloseJournal();
    if (journal.exists) {
        m_journalFd = OpenRegularFileForWriting(m_journalPath, O_RDWR | O_APPEND);
        struct stat info {};
        if (m_journalFd >= 0 && ::fstat(m_journalFd, &info) == 0) {
            m_journalStamp.device = info.st_dev;
            m_journalStamp.inode = info.st_ino;
        }
        MapJournal();
    }
}

void CJournaledFile::ReadJournalTail(off_t size)
{
    if (m_journalFd < 0 || size <= m_consumed)
        return;
    if (size - m_consumed > static_cast<off_t>(kSmallFileMostBytes)) {
        m_unreadable = true; // damaged: neither read nor ever folded, so nothing is replaced
        return;
    }
    std::string tail;
    if (!ReadRange(m_journalFd, m_consumed, size, tail))
        return;
    // CR LF, LF and a lone CR each end a line (a change line holds neither: both are escaped);
    // what follows the last line end is a line still being written, or the remains of a cut write.
    std::size_t start = m_consumed == 0 ? JournalBodyStart(tail) : 0;
    std::size_t end;
    while ((end = tail.find_first_of("\r\n", start)) != std::string::npos) {
        // A line that holds anything but whole records is damaged (a changed byte, bytes cut out, a
        // write cut short): it is kept with the journal when the journal is folded, and named.
        const std::string_view line(tail.data() + start, end - start);
        if (!ForEachCheckedRecord(line, [this](std::string_view change) { m_document->ApplyChange(change); }))
            m_journalDamaged.push_back(NamedJournalLine(line));
        start = end + 1;
    }
    m_consumed += static_cast<off_t>(start);
    m_journalEndsClean = start == tail.size();
}

void CJournaledFile::Sync()
{
    FileStamp journal = StampOf(m_journalPath);
    FileStamp file = StampOf(m_path);
    // The file changed behind the journal (an edit by hand while this process runs): it is read
    // again and the journal replayed onto it, so that a fold keeps the edit (replaying a change
    // the file holds already changes nothing).
    const bool changedBehind = m_loaded && SameJournal(journal) && !(file == m_fileStamp);
    if (!SameJournal(journal) || m_unreadable || changedBehind) {
        if (!m_loaded || m_unreadable || !(file == m_fileStamp) || journal.exists || m_journalStamp.exists)
            ReloadAll(file, journal);
    }
    if (journal.exists)
        ReadJournalTail(journal.size);
    m_journalSeen = journal.exists ? journal.size : 0;
    if (m_counter != nullptr)
        m_counterSeen = std::atomic_ref<std::uint64_t>(*m_counter).load();
}

void CJournaledFile::Read(FunctionRef<void(const CJournaledDocument&)> reader)
{
    std::lock_guard guard(m_mutex);
    CheckProcess();
    // Unchanged files need no lock: the document is what they hold at this moment.
    if (IsCurrent()) {
        reader(*m_document);
        return;
    }
    if (!LockFolder(false, false)) {
        if (m_lockTimedOut) {
            // Read without the lock: the file is only ever replaced whole and the journal only
            // grows by whole checked lines, so what is read is what some moment held.
            Sync();
            reader(*m_document);
            return;
        }
        // No folder, so no file: read an empty document (without a lock, nothing to share).
        m_document->Clear();
        m_loaded = false;
        m_unreadable = false;
        reader(*m_document);
        return;
    }
    Sync();
    reader(*m_document);
    UnlockFolder();
}

long CJournaledFile::Change(FunctionRef<long(const CJournaledDocument&, std::string& change)> decide)
{
    return ChangeLocked(decide, nullptr);
}

long CJournaledFile::Change(FunctionRef<long(const CJournaledDocument&, std::string& change)> decide,
                            FunctionRef<void(CJournaledDocument&)> apply)
{
    return ChangeLocked(decide, &apply);
}

long CJournaledFile::ChangeLocked(FunctionRef<long(const CJournaledDocument&, std::string& change)> decide,
                                  const FunctionRef<void(CJournaledDocument&)>* apply)
{
    std::lock_guard guard(m_mutex);
    // A change that cannot be written leaves the system's own error as the thread's last error,
    // for a caller that names it (the result is the registry's or the profile functions' own).
    if (!LockFolder(true, true)) {
        if (!m_lockTimedOut)
            SetLastErrorFromErrno();
        return m_lockTimedOut ? ERROR_LOCK_VIOLATION : ERROR_PATH_NOT_FOUND;
    }
    Sync();
    if (m_unreadable) {
        UnlockFolder();
        return ERROR_ACCESS_DENIED;
    }
    std::string& change = m_change;
    change.clear();
    long result = decide(*m_document, change);
    if (result != 0 || change.empty()) {
        UnlockFolder();
        return result;
    }
    if (change.find_first_of("\r\n") != std::string::npos) { // each ends a journal line
        UnlockFolder();
        return ERROR_INVALID_PARAMETER;
    }
    if (m_journalFd < 0) {
        m_journalFd = OpenRegularFileForWriting(m_journalPath, O_RDWR | O_APPEND | O_CREAT, 0666);
        struct stat info {};
        if (m_journalFd < 0 || ::fstat(m_journalFd, &info) != 0) {
            SetLastErrorFromErrno();
            UnlockFolder();
            return ERROR_CANTWRITE;
        }
        if (info.st_size == 0) {
            char header[kJournalHeader] = {};
            std::memcpy(header, kJournalMark, sizeof kJournalMark);
            header[kJournalHeader - 1] = '\n';
            if (WriteAll(m_journalFd, std::string_view(header, kJournalHeader)))
                info.st_size = static_cast<off_t>(kJournalHeader);
        }
        m_journalStamp.exists = true;
        m_journalStamp.device = info.st_dev;
        m_journalStamp.inode = info.st_ino;
        m_consumed = 0;
        ReadJournalTail(info.st_size);
        m_journalSeen = info.st_size;
        MapJournal();
        if (m_counter != nullptr)
            m_counterSeen = std::atomic_ref<std::uint64_t>(*m_counter).load();
    }
    off_t before = m_journalSeen; // read under this lock: the journal's size now
    std::string& record = m_record;
    record.clear();
    if (!m_journalEndsClean || before != m_consumed)
        record += '\n'; // ends a line that a crashed writer left open
    char digest[kDigestChars];
    Digest(change, digest);
    record.append(digest, kDigestChars);
    record += ' ';
    record += change;
    record += '\n';
    if (!WriteAll(m_journalFd, record)) {
        SetLastErrorFromErrno();
        // Take back what was written of the line; the document does not hold the change.
        if (::ftruncate(m_journalFd, before) != 0)
            m_loaded = false;
        UnlockFolder();
        return ERROR_CANTWRITE;
    }
    if (apply != nullptr)
        (*apply)(*m_document);
    else
        m_document->ApplyChange(change);
    m_consumed = before + static_cast<off_t>(record.size());
    m_journalSeen = m_consumed;
    m_journalEndsClean = true;
    Bump();
    // A fold rewrites the whole file: it waits until the journal holds as much as the file, so
    // that a long run of changes to a large file costs work in proportion to what they write.
    if (static_cast<std::size_t>(m_consumed) > std::max(g_compactThreshold.load(), static_cast<std::size_t>(m_fileStamp.size))) {
        [[maybe_unused]] const bool folded = CompactLocked(); // not folded: the journal keeps the change
    }
    UnlockFolder();
    if (record.capacity() > kKeptBufferBytes) {
        record = std::string();
        change = std::string();
    }
    return 0;
}

bool CJournaledFile::CompactLocked()
{
    if (m_unreadable || !KeepLocked() || !KeepDamagedJournal())
        return false;
    std::string text = m_document->SaveText();
    // A new file beside the file (made exclusively, so whatever sits at a fixed name there is
    // never opened), renamed over it once written; a link keeps its place.
    CReplacementFile replacement(m_path);
    if (!replacement.IsOpen() || !replacement.Write(text))
        return false;
    Bump(); // readers holding this journal look again (and wait for the lock)
    if (!replacement.Commit())
        return false;
    ::fsync(m_folderFd);
    m_document->FileWritten();
    ReachFileStep("fold: file replaced");
    // From here the file holds every change; a crash before the journal is gone only replays
    // changes that the file already holds.
    ::unlink(m_journalPath.c_str());
    ::fsync(m_folderFd);
    ReachFileStep("fold: journal removed");
    CloseJournal();
    m_journalDamaged.clear();
    m_fileStamp = StampOf(m_path);
    m_journalStamp = FileStamp{};
    m_consumed = 0;
    m_journalSeen = 0;
    m_journalEndsClean = true;
    return true;
}

bool CJournaledFile::KeepLocked()
{
    if (!m_fileLeftOut)
        return true;
    const std::u16string kept = KeepNumberedFile(FromNativePath(m_path), KeepBy::Copy);
    if (kept.empty())
        return false;
    m_keptName = ToNativePath(kept);
    m_fileLeftOut = false;
    ReachFileStep("fold: damaged file kept");
    // Named once to the user, whichever process kept it.
    static_cast<void>(NoteKeptCopy(STR_KEPT_COPY{m_path, m_keptName, m_document->LinesLeftOut()}));
    return true;
}

bool CJournaledFile::KeepDamagedJournal()
{
    if (m_journalDamaged.empty())
        return true;
    // The fold removes the journal: one that held damaged lines is kept first, whole, as the file
    // with lines it could not read is; when it cannot be kept, nothing is folded.
    const std::u16string kept = KeepNumberedFile(FromNativePath(m_journalPath), KeepBy::Copy);
    if (kept.empty())
        return false;
    ReachFileStep("fold: damaged journal kept");
    static_cast<void>(NoteKeptCopy(STR_KEPT_COPY{m_journalPath, ToNativePath(kept), m_journalDamaged}));
    m_journalDamaged.clear();
    return true;
}

std::string CJournaledFile::KeepFileWithLinesLeftOut()
{
    std::lock_guard guard(m_mutex);
    if (!LockFolder(true, false))
        return std::string();
    Sync();
    const bool kept = KeepLocked();
    UnlockFolder();
    return kept ? m_keptName : std::string();
}

bool CJournaledFile::Compact()
{
    std::lock_guard guard(m_mutex);
    if (!LockFolder(true, false))
        return false;
    Sync();
    bool done = !m_journalStamp.exists || CompactLocked();
    UnlockFolder();
    return done;
}

bool CJournaledFile::IsUnreadable()
{
    bool unreadable = false;
    Read([&](const CJournaledDocument&) { unreadable = m_unreadable; });
    return unreadable;
}

bool CJournaledFile::Remove()
{
    std::lock_guard guard(m_mutex);
    if (!LockFolder(true, false))
        return !m_lockTimedOut; // no folder, no file
    Sync(); // the journal in place now is the one whose readers must look again
    Bump();
    bool fileGone = ::unlink(m_path.c_str()) == 0 || errno == ENOENT;
    bool journalGone = ::unlink(m_journalPath.c_str()) == 0 || errno == ENOENT;
    CloseJournal();
    m_loaded = false;
    Sync();
    UnlockFolder();
    return fileGone && journalGone;
}
