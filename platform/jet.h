// A subset of the database engine's (Jet) calls, for reading the mail store's database. The
// engine here reads database files with libesedb, read-only. Instance, session and parameter
// calls only keep what they are given. Attaching refuses a database whose header does not say
// it was shut down cleanly, as the engine does when recovery is off, and one whose header or
// catalog pages fail their checksums (JET_errReadVerifyFailure) or structure; opening a table
// checks its pages the same way before libesedb reads them. Long values are read from the
// table's long-value tree by our own reader (platform/esefile.h); compressed values are
// decompressed, and a value whose compression is not known is an error
// (JET_errDecompressionFailed), never raw bytes. A multi-valued column gives the value that
// JET_RETINFO's itagSequence names (the first without one).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

using JET_ERR = int32_t;
using JET_API_PTR = uintptr_t;
using JET_INSTANCE = JET_API_PTR;
using JET_SESID = JET_API_PTR;
using JET_TABLEID = JET_API_PTR;
using JET_DBID = uint32_t;
using JET_COLUMNID = uint32_t;
using JET_COLTYP = uint32_t;
using JET_GRBIT = uint32_t;

constexpr JET_INSTANCE JET_instanceNil = ~static_cast<JET_INSTANCE>(0);
constexpr JET_SESID JET_sesidNil = ~static_cast<JET_SESID>(0);
constexpr JET_TABLEID JET_tableidNil = ~static_cast<JET_TABLEID>(0);
constexpr JET_DBID JET_dbidNil = 0xffffffff;

constexpr unsigned long JET_paramRecovery = 34;
constexpr unsigned long JET_paramDatabasePageSize = 64;

constexpr JET_GRBIT JET_bitDbReadOnly = 0x00000001;
constexpr JET_GRBIT JET_bitTableDenyWrite = 0x00000001;
constexpr JET_GRBIT JET_bitTableReadOnly = 0x00000004;

constexpr long JET_MoveFirst = static_cast<long>(INT32_MIN);
constexpr long JET_MovePrevious = -1;
constexpr long JET_MoveNext = 1;
constexpr long JET_MoveLast = 0x7fffffff;

constexpr unsigned long JET_ColInfo = 0;

constexpr JET_COLTYP JET_coltypLong = 4;
constexpr JET_COLTYP JET_coltypText = 10;
constexpr JET_COLTYP JET_coltypLongText = 12;

// Result codes: 0 success, positive warnings, negative errors.
constexpr JET_ERR JET_errSuccess = 0;
constexpr JET_ERR JET_wrnColumnNull = 1004;
constexpr JET_ERR JET_wrnBufferTruncated = 1006;
constexpr JET_ERR JET_wrnDatabaseAttached = 1007;
constexpr JET_ERR JET_wrnFileOpenReadOnly = 1314;
constexpr JET_ERR JET_wrnTableInUseBySystem = 1327;
constexpr JET_ERR JET_errBackupInProgress = -505;
constexpr JET_ERR JET_errDatabaseDirtyShutdown = -550;
constexpr JET_ERR JET_errFeatureNotAvailable = -1001;
constexpr JET_ERR JET_errInvalidName = -1002;
constexpr JET_ERR JET_errInvalidParameter = -1003;
constexpr JET_ERR JET_errDatabaseFileReadOnly = -1008;
constexpr JET_ERR JET_errOutOfCursors = -1009;
constexpr JET_ERR JET_errInvalidDatabaseId = -1010;
constexpr JET_ERR JET_errReadVerifyFailure = -1018; // a page checksum does not hold
constexpr JET_ERR JET_errInvalidDatabase = -1028;
constexpr JET_ERR JET_errFileAccessDenied = -1032;
constexpr JET_ERR JET_errColumnNotFound = -1093;
constexpr JET_ERR JET_errInvalidSesid = -1104;
constexpr JET_ERR JET_errInvalidInstance = -1115;
constexpr JET_ERR JET_errDatabaseInUse = -1202;
constexpr JET_ERR JET_errDatabaseNotFound = -1203;
constexpr JET_ERR JET_errDatabaseCorrupted = -1206;
constexpr JET_ERR JET_errDatabaseLocked = -1207;
constexpr JET_ERR JET_errDatabaseSharingViolation = -1215;
constexpr JET_ERR JET_errDatabaseInvalidPath = -1217;
constexpr JET_ERR JET_errTableLocked = -1302;
constexpr JET_ERR JET_errTableInUse = -1304;
constexpr JET_ERR JET_errObjectNotFound = -1305;
constexpr JET_ERR JET_errInvalidTableId = -1310;
constexpr JET_ERR JET_errTooManyOpenTables = -1311;
constexpr JET_ERR JET_errPrimaryIndexCorrupted = -1413;
constexpr JET_ERR JET_errSecondaryIndexCorrupted = -1414;
constexpr JET_ERR JET_errNoCurrentRecord = -1603;
constexpr JET_ERR JET_errDecompressionFailed = -1620;
constexpr JET_ERR JET_errTooManyAttachedDatabases = -1805;
constexpr JET_ERR JET_errFileNotFound = -1811;
constexpr JET_ERR JET_errOneDatabasePerSession = -1916;

struct JET_COLUMNDEF
{
    unsigned long cbStruct = 0;
    JET_COLUMNID columnid = 0;
    JET_COLTYP coltyp = 0;
    unsigned short wCountry = 0;
    unsigned short langid = 0;
    unsigned short cp = 0;
    unsigned short wCollate = 0;
    unsigned long cbMax = 0;
    JET_GRBIT grbit = 0;
};

struct JET_RETINFO
{
    unsigned long cbStruct = 0;
    unsigned long ibLongValue = 0;
    unsigned long itagSequence = 0;
    JET_COLUMNID columnidNextTagged = 0;
};

class IJetApi
{
  public:
    virtual ~IJetApi() = default;
    virtual JET_ERR JetSetSystemParameter(JET_INSTANCE* instance, JET_SESID sesid, unsigned long paramid,
                                          JET_API_PTR lParam, const char* szParam) = 0;
    virtual JET_ERR JetCreateInstance(JET_INSTANCE* instance, const char* szInstanceName) = 0;
    virtual JET_ERR JetInit(JET_INSTANCE* instance) = 0;
    virtual JET_ERR JetBeginSession(JET_INSTANCE instance, JET_SESID* sesid, const char* szUserName,
                                    const char* szPassword) = 0;
    virtual JET_ERR JetAttachDatabase(JET_SESID sesid, const char* szFilename, JET_GRBIT grbit) = 0;
    virtual JET_ERR JetOpenDatabase(JET_SESID sesid, const char* szFilename, const char* szConnect,
                                    JET_DBID* dbid, JET_GRBIT grbit) = 0;
    virtual JET_ERR JetOpenTable(JET_SESID sesid, JET_DBID dbid, const char* szTableName,
                                 const void* pvParameters, unsigned long cbParameters, JET_GRBIT grbit,
                                 JET_TABLEID* tableid) = 0;
    virtual JET_ERR JetMove(JET_SESID sesid, JET_TABLEID tableid, long cRow, JET_GRBIT grbit) = 0;
    virtual JET_ERR JetGetTableColumnInfo(JET_SESID sesid, JET_TABLEID tableid, const char* szColumnName,
                                          void* pvResult, unsigned long cbMax, unsigned long InfoLevel) = 0;
    virtual JET_ERR JetRetrieveColumn(JET_SESID sesid, JET_TABLEID tableid, JET_COLUMNID columnid,
                                      void* pvData, unsigned long cbData, unsigned long* pcbActual,
                                      JET_GRBIT grbit, JET_RETINFO* pretinfo) = 0;
    virtual JET_ERR JetCloseTable(JET_SESID sesid, JET_TABLEID tableid) = 0;
    virtual JET_ERR JetCloseDatabase(JET_SESID sesid, JET_DBID dbid, JET_GRBIT grbit) = 0;
    virtual JET_ERR JetDetachDatabase(JET_SESID sesid, const char* szFilename) = 0;
    virtual JET_ERR JetEndSession(JET_SESID sesid, JET_GRBIT grbit) = 0;
    virtual JET_ERR JetTerm(JET_INSTANCE instance) = 0;
};

// The engine of this process: the libesedb one unless a test installed another.
IJetApi& GetJetApi();

// Installs an engine (tests); null restores the libesedb one. Returns the previous override.
std::shared_ptr<IJetApi> SetJetApi(std::shared_ptr<IJetApi> api);

// A new libesedb engine with nothing open (tests use their own to look at its bookkeeping).
std::unique_ptr<IJetApi> CreateEsedbJetApi();

// What the libesedb engine has open, for tests: instances, sessions, attached databases,
// open databases and open tables; and the process-wide parameters set so far.
struct STR_JET_OPEN_COUNTS
{
    size_t instances = 0;
    size_t sessions = 0;
    size_t attached = 0;
    size_t databases = 0;
    size_t tables = 0;
};
STR_JET_OPEN_COUNTS GetJetOpenCounts(IJetApi& api);
std::map<unsigned long, std::string> GetJetParameters(IJetApi& api);
