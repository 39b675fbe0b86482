// Fakes of the mail store object's services, window directory and database engine.
#pragma once

#include "platform/jet.h"
#include "platform/peimage.h"
#include "platform/windowdirectory.h"
#include "store/mailstoreservices.h"
#include "tools/esewriter/esewriter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A text as a UTF-16 column stores it.
inline std::string Utf16Bytes(const std::u16string& text)
{
    // Returns the bytes EseUnicodeValue gives for the text, which a test can compare with a column
    // value.
    return *EseUnicodeValue(text);
}

// Answers each service from public fields the test fills in, and records the requests made so a
// test can check which ones were asked and how often.
class FakeServices : public IMailStoreServices
{
  public:
    bool FileExists(const std::u16string& path) override { return files.count(path) > 0; }

    // Records every csidl asked for, found or not; a missing folder returns false and leaves
    // folder unchanged.
    bool GetFolderPath(int csidl, std::u16string& folder) override
    {
        folderRequests.push_back(csidl);
        auto found = folders.find(csidl);
        if (found == folders.end())
            return false;
        folder = found->second;
        return true;
    }

    bool IsWow64() override { return wow64; }

    // Records every key; a missing key returns false and leaves bytes unchanged. A 10-byte value
    // read with maxBytes 4 gives its first 4 bytes.
    bool ReadMachineDefaultValue(const std::u16string& key, std::string& bytes, size_t maxBytes) override
    {
        valueRequests.push_back(key);
        auto found = machineValues.find(key);
        if (found == machineValues.end())
            return false;
        // Like a registry read into a buffer: at most maxBytes, never a terminator added.
        bytes = found->second.substr(0, maxBytes);
        return true;
    }

    bool GetMailStoreRoot(std::u16string& path) override
    {
        if (!storeRoot)
            return false;
        path = *storeRoot;
        return true;
    }

    // runningChecksLeft is consulted first: with 2, the first two checks report any name as
    // running and the third looks in the running set.
    bool IsProcessRunning(const std::u16string& executableName) override
    {
        ++processChecks;
        if (runningChecksLeft > 0) {
            --runningChecksLeft;
            return true;
        }
        return running.count(executableName) > 0;
    }

    // Not faked: it calls the real GetBinaryTypeW, so the answer depends on the file on this
    // machine.
    bool GetBinaryType(const std::u16string& path, uint32_t& binaryType) override
    {
        return GetBinaryTypeW(path.c_str(), &binaryType);
    }

    // Records the wait instead of waiting, so tests run without delay and can check the waits
    // asked for.
    void Sleep(uint32_t milliseconds) override { sleeps.push_back(milliseconds); }

    bool OpenFile(const std::u16string& path) override
    {
        opened.push_back(path);
        return true;
    }

    // Each UTF-16 unit becomes one char, so only ASCII text reads back as written.
    void WriteConsoleLog(const std::string& label, const std::u16string& text) override
    {
        log.push_back(label + ": " + std::string(text.begin(), text.end()));
    }

    std::set<std::u16string> files;
    std::map<int, std::u16string> folders;
    std::vector<int> folderRequests;
    bool wow64 = false;
    std::map<std::u16string, std::string> machineValues;
    std::vector<std::u16string> valueRequests;
    std::optional<std::u16string> storeRoot;
    std::set<std::u16string> running;
    int runningChecksLeft = 0; // the process counts as running for this many more checks
    // Counts every call, including those answered by runningChecksLeft.
    int processChecks = 0;
    std::vector<uint32_t> sleeps;
    std::vector<std::u16string> opened;
    std::vector<std::string> log;
};

// Windows by class: each has a number of close requests it ignores before it closes.
class FakeWindows : public IWindowDirectory
{
  public:
    // Returns the first window, in handle order, whose class matches; the title is ignored, and 0
    // means none.
    uintptr_t FindTopLevelWindow(const std::u16string& className, const std::u16string* /*title*/) override
    {
        for (const auto& [handle, window] : windows)
            if (window.className == className)
                return handle;
        return 0;
    }

    // A known window's class is recorded on every request. Because of the post-decrement, a window
    // added with ignoredCloses 2 survives two requests and is erased on the third. An unknown
    // handle returns false and records nothing.
    bool SendCloseMessage(uintptr_t handle) override
    {
        auto found = windows.find(handle);
        if (found == windows.end())
            return false;
        closeRequests.push_back(found->second.className);
        if (found->second.ignoredCloses-- <= 0)
            windows.erase(found);
        return true;
    }

    // Handles start at 1 and rise, so 0 stays free as the not-found value, and earlier windows are
    // found first.
    void Add(const std::u16string& className, int ignoredCloses = 0)
    {
        windows[++last] = Window{className, ignoredCloses};
    }

    struct Window
    {
        std::u16string className;
        int ignoredCloses = 0;
    };
    std::map<uintptr_t, Window> windows;
    std::vector<std::u16string> closeRequests;
    uintptr_t last = 0;
};

// A database engine that records every call, fails the calls it is told to fail, and serves
// rows of named columns.
class FakeJet : public IJetApi
{
  public:
    using Row = std::map<std::string, std::optional<std::string>>;

    // Records "id=value", taking the string parameter over the number when one is given, and marks
    // calls made with a session. The call name is numbered by the count of parameters set so far,
    // so "JetSetSystemParameter3" fails just the third setting.
    JET_ERR JetSetSystemParameter(JET_INSTANCE*, JET_SESID sesid, unsigned long paramid, JET_API_PTR lParam,
                                  const char* szParam) override
    {
        parameters.push_back(std::to_string(paramid) + "=" + (szParam ? szParam : std::to_string(lParam)) +
                             (sesid == JET_sesidNil ? "" : " with a session"));
        return Call("JetSetSystemParameter" + std::to_string(parameters.size()));
    }
    // The handle is written before Call, so it is set even when the call is told to fail.
    JET_ERR JetCreateInstance(JET_INSTANCE* instance, const char* szInstanceName) override
    {
        *instance = 11;
        instanceName = szInstanceName;
        return Call("JetCreateInstance");
    }
    JET_ERR JetInit(JET_INSTANCE*) override { return Call("JetInit"); }
    JET_ERR JetBeginSession(JET_INSTANCE, JET_SESID* sesid, const char*, const char*) override
    {
        *sesid = 22;
        return Call("JetBeginSession");
    }
    JET_ERR JetAttachDatabase(JET_SESID, const char* szFilename, JET_GRBIT grbit) override
    {
        attachedPath = szFilename;
        attachFlags = grbit;
        return Call("JetAttachDatabase");
    }
    JET_ERR JetOpenDatabase(JET_SESID, const char*, const char*, JET_DBID* dbid, JET_GRBIT) override
    {
        *dbid = 33;
        return Call("JetOpenDatabase");
    }
    JET_ERR JetOpenTable(JET_SESID, JET_DBID, const char* szTableName, const void*, unsigned long,
                         JET_GRBIT grbit, JET_TABLEID* tableid) override
    {
        tableName = szTableName;
        tableFlags = grbit;
        *tableid = 44;
        // Opening the table puts the cursor before the first row.
        current = -1;
        return Call("JetOpenTable");
    }
    JET_ERR JetMove(JET_SESID, JET_TABLEID, long cRow, JET_GRBIT) override
    {
        // JET_MoveFirst goes to row 0, and any other move steps forward one. With two rows, first,
        // next and next give 0, 1 and then JET_errNoCurrentRecord.
        current = cRow == JET_MoveFirst ? 0 : current + 1;
        // Checked before the row count, so an index at or past the end can still be made to fail
        // with this error.
        if (current == failMoveAt)
            return JET_errInvalidParameter;
        return current < static_cast<int>(rows.size()) ? JET_errSuccess : JET_errNoCurrentRecord;
    }
    JET_ERR JetGetTableColumnInfo(JET_SESID, JET_TABLEID, const char* szColumnName, void* pvResult,
                                  unsigned long cbMax, unsigned long) override
    {
        // Column ids are one-based positions in columns; an unknown name or a buffer too small for
        // JET_COLUMNDEF gives JET_errColumnNotFound.
        auto found = std::find(columns.begin(), columns.end(), szColumnName);
        if (found == columns.end() || cbMax < sizeof(JET_COLUMNDEF))
            return JET_errColumnNotFound;
        JET_COLUMNDEF definition;
        definition.columnid = static_cast<JET_COLUMNID>(found - columns.begin()) + 1;
        std::memcpy(pvResult, &definition, sizeof definition);
        return JET_errSuccess;
    }
    JET_ERR JetRetrieveColumn(JET_SESID, JET_TABLEID, JET_COLUMNID columnid, void* pvData,
                              unsigned long cbData, unsigned long* pcbActual, JET_GRBIT,
                              JET_RETINFO*) override
    {
        const std::string& name = columns.at(columnid - 1);
        // A row without this column gets it inserted as an empty optional by operator[], so the
        // column reads as null.
        const std::optional<std::string>& value = rows.at(current)[name];
        // Checked after the lookup, so an id or row out of range still throws from at().
        if (failingRetrievals.count(name))
            return JET_errInvalidParameter;
        if (!value) {
            *pcbActual = 0;
            return JET_wrnColumnNull;
        }
        *pcbActual = static_cast<unsigned long>(value->size());
        // The full size is always reported: a 10-byte value read into a 4-byte buffer copies 4
        // bytes, sets pcbActual to 10 and returns JET_wrnBufferTruncated.
        std::memcpy(pvData, value->data(), std::min<size_t>(cbData, value->size()));
        return value->size() > cbData ? JET_wrnBufferTruncated : JET_errSuccess;
    }
    JET_ERR JetCloseTable(JET_SESID, JET_TABLEID) override { return Call("JetCloseTable"); }
    JET_ERR JetCloseDatabase(JET_SESID, JET_DBID, JET_GRBIT) override { return Call("JetCloseDatabase"); }
    JET_ERR JetDetachDatabase(JET_SESID, const char*) override { return Call("JetDetachDatabase"); }
    JET_ERR JetEndSession(JET_SESID, JET_GRBIT) override { return Call("JetEndSession"); }
    JET_ERR JetTerm(JET_INSTANCE) override { return Call("JetTerm"); }

    // Records the name, then returns the error mapped to it in failures, or success.
    JET_ERR Call(const std::string& name)
    {
        calls.push_back(name);
        auto failure = failures.find(name);
        return failure == failures.end() ? JET_errSuccess : failure->second;
    }

    std::vector<std::string> columns;
    std::vector<Row> rows;
    std::set<std::string> failingRetrievals;
    // Stays -1 to fail no move, since JetMove never leaves current below 0.
    int failMoveAt = -1;
    // -1 until the first move after a table is opened.
    int current = -1;
    std::map<std::string, JET_ERR> failures;
    std::vector<std::string> calls;
    std::vector<std::string> parameters;
    std::string instanceName, attachedPath, tableName;
    JET_GRBIT attachFlags = 0, tableFlags = 0;
};
