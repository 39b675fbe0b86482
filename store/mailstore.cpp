/*
 * Finds the mail client's executable and message store, checks and drives the running client
 * through its top-level windows, and reads one table of the store's database into m_folders or
 * m_messages. Init must run before the paths are used, and ReadDatabase calls it when
 * m_initialised is 0. ReadDatabase sets up a database instance, a session, a read-only attachment
 * and a table in that order, and once the session exists, a failure releases what was opened in
 * reverse order. Each row goes to ReadFolderRow or ReadMessageRow, which read named columns
 * through CRowReader. Files, registry, processes, sleeping and logging all go through
 * IMailStoreServices, so tests can substitute them.
 */
#include "store/mailstore.h"

#include "platform/peimage.h"
#include "platform/root_paths.h"
#include "platform/windowdirectory.h"
#include "store/mailstoreservices.h"
#include "system/path_text.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "text/native_path.h"

#include <algorithm>
#include <cstring>

namespace {

// IsClientRunning and CloseClient look for the client's main window by this class;
// CloseMessageWindows looks for message windows by kNoteClass.
const char16_t kBrowserClass[] = u"Outlook Express Browser Class";
const char16_t kNoteClass[] = u"ATH_Note";
const char16_t kClientExe[] = u"wlmail.exe";
// Appended to a Program Files folder, with forward slashes because every path here is native.
const char16_t kClientTail[] = u"/Windows Live/Mail/wlmail.exe";
// FindClientExe tries the default values of these keys in order; the second is the key's 32-bit
// registry view.
const char16_t kAppPaths[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\wlmail.exe";
const char16_t kAppPathsWow[] =
    u"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\wlmail.exe";
const char16_t kDatabaseName[] = u"Mail.MSMessageStore";
// 255 bytes give TextFromBytes at most 127 whole UTF-16 units; the odd last byte is never read.
constexpr size_t kAppPathsBytes = 255;
// 520 bytes hold up to 260 UTF-16 units for text columns, and 260 bytes hold up to 260 single-byte
// characters.
constexpr unsigned long kTextBufferBytes = 520;
constexpr unsigned long kByteTextBufferBytes = 260;
const char kColumnInfoFailed[] = "JET BLUE ERROR # JetGetTableColumnInfo";

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

// Windows paths use "\": here every path is native.
std::u16string NativeSeparators(std::u16string path)
{
    for (char16_t& c : path)
        if (c == u'\\')
            c = u'/';
    return path;
}

// Every trailing separator of either kind is stripped and exactly one "/" is added, so
// "C:/Store//" and "C:/Store" both become "C:/Store/", and an empty path becomes "/".
std::u16string WithOneTrailingSeparator(std::u16string path)
{
    while (!path.empty() && IsSeparator(path.back()))
        path.pop_back();
    return path + u'/';
}

// UTF-16 little-endian bytes up to the first NUL or the end of the buffer.
std::u16string TextFromBytes(const unsigned char* bytes, size_t size)
{
    std::u16string text;
    // i + 1 < size stops before an odd last byte, so a 5-byte buffer yields at most two units; a
    // NUL unit ends the text early, so zero padding is never copied.
    for (size_t i = 0; i + 1 < size; i += 2) {
        // The low byte comes first, so the bytes 0x41, 0x00 give u'A' whatever the host's byte
        // order.
        char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (!unit)
            break;
        text += unit;
    }
    return text;
}

struct ErrorName
{
    JET_ERR code;
    const char16_t* name;
};

// JetErrorName scans this table in order; a code not listed is named "Unknown".
const ErrorName kErrorNames[] = {
    {JET_wrnDatabaseAttached, u"JET_wrnDatabaseAttached"},
    {JET_wrnTableInUseBySystem, u"JET_wrnTableInUseBySystem"},
    {JET_wrnFileOpenReadOnly, u"JET_wrnFileOpenReadOnly"},
    {JET_errOneDatabasePerSession, u"JET_errOneDatabasePerSession"},
    {JET_errFileNotFound, u"JET_errFileNotFound"},
    {JET_errTooManyAttachedDatabases, u"JET_errTooManyAttachedDatabases"},
    {JET_errColumnNotFound, u"JET_errColumnNotFound"},
    {JET_errSecondaryIndexCorrupted, u"JET_errSecondaryIndexCorrupted"},
    {JET_errPrimaryIndexCorrupted, u"JET_errPrimaryIndexCorrupted"},
    {JET_errTooManyOpenTables, u"JET_errTooManyOpenTables"},
    {JET_errObjectNotFound, u"JET_errObjectNotFound"},
    {JET_errTableInUse, u"JET_errTableInUse"},
    {JET_errTableLocked, u"JET_errTableLocked"},
    {JET_errDatabaseInvalidPath, u"JET_errDatabaseInvalidPath"},
    {JET_errDatabaseSharingViolation, u"JET_errDatabaseSharingViolation"},
    {JET_errDatabaseLocked, u"JET_errDatabaseLocked"},
    {JET_errDatabaseNotFound, u"JET_errDatabaseNotFound"},
    {JET_errDatabaseInUse, u"JET_errDatabaseInUse"},
    {JET_errFileAccessDenied, u"JET_errFileAccessDenied"},
    {JET_errInvalidDatabase, u"JET_errInvalidDatabase"},
    {JET_errOutOfCursors, u"JET_errOutOfCursors"},
    {JET_errInvalidDatabaseId, u"JET_errInvalidDatabaseId"},
    {JET_errDatabaseFileReadOnly, u"JET_errDatabaseFileReadOnly"},
    {JET_errInvalidParameter, u"JET_errInvalidParameter"},
    {JET_errInvalidName, u"JET_errInvalidName"},
    {JET_errFeatureNotAvailable, u"JET_errFeatureNotAvailable"},
    {JET_errBackupInProgress, u"JET_errBackupInProgress"},
};

// Reads the columns of one row; the actual-size output is shared by the row's columns. A
// column whose info cannot be read leaves its field as it was and, when asked, is reported.
class CRowReader
{
  public:
    // A reader is made for each row and lives only while that row is read.
    CRowReader(JET_SESID sesid, JET_TABLEID tableid, IMailStoreServices& services)
        : m_sesid(sesid), m_tableid(tableid), m_services(services)
    {
    }

    // The retrieval's result is not looked at: a failed one leaves the zero-filled buffer.
    bool ReadText(const char* name, std::u16string& text, bool reportFailure = true)
    {
        // Because the buffer is zero-filled, a shorter value ends at a NUL, and a full 520-byte
        // value is read up to the buffer's end.
        unsigned char buffer[kTextBufferBytes] = {};
        if (!Retrieve(name, buffer, sizeof buffer, reportFailure))
            return false;
        text = TextFromBytes(buffer, sizeof buffer);
        return true;
    }

    bool ReadBytes(const char* name, std::string& bytes)
    {
        char buffer[kByteTextBufferBytes] = {};
        if (!Retrieve(name, buffer, sizeof buffer, true))
            return false;
        // strnlen is bounded by the buffer because a value that fills all 260 bytes has no
        // terminating NUL.
        bytes.assign(buffer, strnlen(buffer, sizeof buffer));
        return true;
    }

    bool ReadLong(const char* name, int32_t& value)
    {
        unsigned char buffer[4] = {};
        if (!Retrieve(name, buffer, sizeof buffer, true))
            return false;
        // The bytes are assembled little-endian by hand, so 01 00 00 00 gives 1 on any host.
        value = static_cast<int32_t>(
            static_cast<uint32_t>(buffer[0]) | (static_cast<uint32_t>(buffer[1]) << 8) |
            (static_cast<uint32_t>(buffer[2]) << 16) | (static_cast<uint32_t>(buffer[3]) << 24));
        return true;
    }

  private:
    bool Retrieve(const char* name, void* buffer, unsigned long size, bool reportFailure)
    {
        JET_COLUMNDEF definition;
        // The column id is looked up by name on every read. When the lookup fails, nothing is
        // retrieved and the caller's field keeps its earlier value.
        JET_ERR error = GetJetApi().JetGetTableColumnInfo(m_sesid, m_tableid, name, &definition,
                                                          sizeof definition, JET_ColInfo);
        if (error != JET_errSuccess) {
            if (reportFailure)
                m_services.WriteConsoleLog(kColumnInfoFailed, CMailStore::JetErrorName(error));
            return false;
        }
        GetJetApi().JetRetrieveColumn(m_sesid, m_tableid, definition.columnid, buffer, size, &m_actual, 0,
                                      nullptr);
        return true;
    }

    JET_SESID m_sesid;
    JET_TABLEID m_tableid;
    IMailStoreServices& m_services;
    unsigned long m_actual = 0;
};

} // namespace

std::u16string MakeStoreFolderPath(const std::u16string& storeRoot, const std::u16string& storedPath)
{
    std::u16string path = NativeSeparators(storedPath);
    // Leading dots and separators are stripped, so the stored ".\Inbox\Sub" under the root
    // "C:/Store/" becomes "C:/Store/Inbox/Sub/". A stored path made only of dots and separators
    // leaves the root itself.
    size_t start = path.find_first_not_of(u"./");
    path.erase(0, start == std::u16string::npos ? path.size() : start);
    return WithOneTrailingSeparator(storeRoot + path);
}

// A null argument selects the process-wide services, so m_services is never null after
// construction.
CMailStore::CMailStore(IMailStoreServices* services)
    : m_services(services ? services : &GetMailStoreServices())
{
}

CMailStore::~CMailStore()
{
    m_messages.clear();
    m_folders.clear();
    m_clientExePath.clear();
    m_storeRoot.clear();
    m_databasePath.clear();
}

void CMailStore::Init()
{
    // The lookups run once. Later calls return early, so a store root that changes after Init is
    // not picked up.
    if (m_initialised == 1)
        return;
    m_clientExePath = FindClientExe();
    std::u16string root;
    m_services->GetMailStoreRoot(root);
    // The root is given native separators and one trailing "/", so the database name can be
    // appended directly.
    m_storeRoot = WithOneTrailingSeparator(NativeSeparators(root));
    m_databasePath = m_storeRoot + kDatabaseName;
    m_initialised = 1;
}

std::u16string CMailStore::FindClientExe()
{
    std::u16string candidate, folder;
    // Candidates come in this order: Program Files, then the x86 Program Files for a WOW64
    // process, then each App Paths key while the candidate still does not exist. The last
    // candidate assigned is returned even when no file exists there, and it is empty if no source
    // gave a value.
    if (m_services->GetFolderPath(CSIDL_PROGRAM_FILES, folder)) {
        candidate = folder + kClientTail;
        if (!m_services->FileExists(candidate) && m_services->IsWow64() &&
            m_services->GetFolderPath(CSIDL_PROGRAM_FILESX86, folder))
            candidate = folder + kClientTail;
    }
    for (const char16_t* key : {kAppPaths, kAppPathsWow}) {
        if (m_services->FileExists(candidate))
            break;
        // The value is read into a bounded buffer and ends at its first NUL or at the buffer's end.
        std::string bytes;
        if (m_services->ReadMachineDefaultValue(key, bytes, kAppPathsBytes))
            candidate = NativeSeparators(ExpandPlatformRoot(TextFromBytes(
                reinterpret_cast<const unsigned char*>(bytes.data()), std::min(bytes.size(), kAppPathsBytes))));
    }
    return candidate;
}

bool CMailStore::IsClientRunning()
{
    // Finding the main window is enough; otherwise the process is looked up by its executable
    // name.
    if (GetWindowDirectory().FindTopLevelWindow(kBrowserClass, nullptr))
        return true;
    return m_services->IsProcessRunning(kClientExe);
}

bool CMailStore::IsClientSameBitness()
{
    uint32_t type = 0;
    // False only when a WOW64 process sees a 64-bit client. A binary type that cannot be read
    // counts as the same bitness.
    if (m_services->IsWow64() && m_services->GetBinaryType(m_clientExePath, type) && type == SCS_64BIT_BINARY)
        return false;
    return true;
}

void CMailStore::CloseMessageWindows()
{
    // A window that will not close is given up on after a few seconds.
    for (int tries = 0; tries < kCloseMessageWindowTries; ++tries) {
        // Each try closes the first message window found and then waits 500 ms. With several
        // windows open, each close uses up one of the 10 tries, so after about 5 seconds windows
        // may still remain.
        uintptr_t window = GetWindowDirectory().FindTopLevelWindow(kNoteClass, nullptr);
        if (!window)
            return;
        GetWindowDirectory().SendCloseMessage(window);
        m_services->Sleep(500);
    }
}

void CMailStore::StartClient(bool wait)
{
    // Nothing is launched when no file exists at m_clientExePath, for instance when Init has not
    // run.
    if (!m_services->FileExists(m_clientExePath))
        return;
    m_services->OpenFile(m_clientExePath);
    if (!wait)
        return;
    // With wait set, the call returns only once the client is no longer running, polling every 100
    // ms with no timeout.
    while (IsClientRunning())
        m_services->Sleep(100);
}

void CMailStore::CloseClient()
{
    uintptr_t window = GetWindowDirectory().FindTopLevelWindow(kBrowserClass, nullptr);
    // Only the main window is sent a close message; the call does not wait for the process to end.
    if (window)
        GetWindowDirectory().SendCloseMessage(window);
}

std::u16string CMailStore::JetErrorName(JET_ERR error)
{
    for (const ErrorName& entry : kErrorNames)
        if (entry.code == error)
            return entry.name;
    return u"Unknown";
}

int32_t CMailStore::FindFolderByPath(const std::u16string& path, STR_STORE_FOLDER& folder) const
{
    for (const STR_STORE_FOLDER& record : m_folders) {
        // The first match wins, so a later record with the same path is never returned.
        if (CompareNoCaseW(record.directoryPath, path) == 0) {
            folder = record;
            return record.folderId;
        }
    }
    return 0;
}

void CMailStore::Report(const char* label, JET_ERR error)
{
    m_services->WriteConsoleLog(label, JetErrorName(error));
}

void CMailStore::ReadDatabase(int table)
{
    // Both lists are cleared first, so any early return leaves them empty, including the list of
    // the table not being read.
    m_folders.clear();
    m_messages.clear();
    if (!m_initialised)
        Init();
    // A missing database returns without writing to the log.
    if (!m_services->FileExists(m_databasePath))
        return;
    IJetApi& jet = GetJetApi();
    // Recovery and the page size are process-wide parameters, so they are set before the instance
    // is created.
    if (jet.JetSetSystemParameter(nullptr, JET_sesidNil, JET_paramRecovery, 0, "Off") != JET_errSuccess)
        return;
    if (jet.JetSetSystemParameter(nullptr, JET_sesidNil, JET_paramDatabasePageSize, 8192, nullptr) !=
        JET_errSuccess)
        return;
    JET_INSTANCE instance = 0;
    if (jet.JetCreateInstance(&instance, "JetDatabaseInstance") != JET_errSuccess)
        return;
    if (jet.JetInit(&instance) != JET_errSuccess)
        return;
    JET_SESID sesid = 0;
    if (jet.JetBeginSession(instance, &sesid, nullptr, nullptr) != JET_errSuccess) {
        jet.JetTerm(instance);
        return;
    }
    const std::string path = ToNativePath(m_databasePath);
    // The database is attached and opened read-only and the table is opened deny-write, so the
    // store is never changed here.
    JET_ERR error = jet.JetAttachDatabase(sesid, path.c_str(), JET_bitDbReadOnly);
    if (error != JET_errSuccess) {
        Report("JET BLUE ERROR # JetAttachDatabase", error);
        jet.JetEndSession(sesid, 0);
        jet.JetTerm(instance);
        return;
    }
    JET_DBID dbid = 0;
    error = jet.JetOpenDatabase(sesid, path.c_str(), nullptr, &dbid, JET_bitDbReadOnly);
    if (error != JET_errSuccess) {
        Report("JET BLUE ERROR # JetOpenDatabase", error);
        jet.JetDetachDatabase(sesid, path.c_str());
        jet.JetEndSession(sesid, 0);
        jet.JetTerm(instance);
        return;
    }
    JET_TABLEID tableid = 0;
    error = jet.JetOpenTable(sesid, dbid, table == 0 ? "Folders" : "Messages", nullptr, 0,
                             JET_bitTableDenyWrite, &tableid);
    if (error != JET_errSuccess) {
        Report("JET BLUE ERROR # JetOpenTable", error);
        jet.JetCloseDatabase(sesid, dbid, 0);
        jet.JetDetachDatabase(sesid, path.c_str());
        jet.JetEndSession(sesid, 0);
        jet.JetTerm(instance);
        return;
    }
    // JetMove fails past the last row or on an empty table, and that ends the loop; an empty table
    // leaves the list empty.
    for (JET_ERR move = jet.JetMove(sesid, tableid, JET_MoveFirst, 0); move == JET_errSuccess;
         move = jet.JetMove(sesid, tableid, JET_MoveNext, 0)) {
        if (table == 0)
            ReadFolderRow(sesid, tableid);
        else
            ReadMessageRow(sesid, tableid);
    }
    // Teardown runs in the reverse of the opening order.
    jet.JetCloseTable(sesid, tableid);
    jet.JetCloseDatabase(sesid, dbid, 0);
    jet.JetDetachDatabase(sesid, path.c_str());
    jet.JetEndSession(sesid, 0);
    jet.JetTerm(instance);
}

void CMailStore::ReadFolderRow(JET_SESID sesid, JET_TABLEID tableid)
{
    CRowReader row(sesid, tableid, *m_services);
    STR_STORE_FOLDER folder;
    row.ReadText("FLDCOL_NAMEW", folder.name);
    std::u16string text;
    if (row.ReadText("FLDCOL_PATH", text)) {
        folder.directoryPath = MakeStoreFolderPath(m_storeRoot, text);
        folder.directoryName = GetLastPathComponent(folder.directoryPath);
    }
    // The account id is read without logging a failure, so a folder without it quietly keeps
    // localStore at 0.
    if (row.ReadText("FLDCOL_ACCOUNTID", text, false))
        folder.localStore = CompareNoCaseW(text, u"Local Store") == 0 ? 1 : 0;
    // If this read fails, folderId stays 0, which FindFolderByPath's result cannot tell apart from
    // no match.
    row.ReadLong("FLDCOL_ID", folder.folderId);
    m_folders.push_back(folder);
}

void CMailStore::ReadMessageRow(JET_SESID sesid, JET_TABLEID tableid)
{
    CRowReader row(sesid, tableid, *m_services);
    // Fields whose columns cannot be read keep the record's defaults, for example a priority of 3.
    STR_STORE_MESSAGE message;
    row.ReadBytes("MSGCOL_MESSAGEID", message.internetMessageId);
    row.ReadLong("MSGCOL_FLAGS", message.flags);
    row.ReadLong("MSGCOL_PRIORITY", message.priority);
    row.ReadLong("MSGCOL_ID", message.messageId);
    row.ReadLong("MSGCOL_FOLDERID", message.folderId);
    row.ReadLong("MSGCOL_SIZE", message.size);
    row.ReadText("MSGCOL_SUBJECT", message.subject);
    m_messages.push_back(message);
}
