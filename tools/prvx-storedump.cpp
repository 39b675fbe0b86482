// prvx-storedump [PLATFORM_ROOT]: shows what start-up finds of the mail client and its store:
// the client's path, the store root, the database, the client checks and the folder records.
#include "platform/fd_io.h"
#include "platform/kept_copies.h"
#include "platform/jet.h"
#include "store/mailstore.h"
#include "store/mailstoreservices.h"
#include "text/codepage.h"
#include "text/escaping.h"

#include "tools/tool_usage.h"
#include "text/native_path.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A path or name as one field of a line: nothing in it ends the line or the field, and a byte
// of a name that is not UTF-8 shows as "\xE9".
std::string Shown(const std::u16string& text)
{
    return WideToNarrow(LineSafeText(text), 65001, 65001);
}

const char* YesNo(bool value)
{
    return value ? "yes" : "no";
}

// Number of message files in a folder's directory, or -1 when it is no directory.
long CountMessageFiles(const std::u16string& directory)
{
    std::error_code error;
    std::filesystem::directory_iterator it(ToNativePath(directory), error), end;
    if (error)
        return -1;
    long count = 0;
    for (; it != end; it.increment(error)) {
        if (error)
            break;
        std::string extension = it->path().extension().string();
        if (extension == ".eml" || extension == ".rss")
            ++count;
    }
    return count;
}

// Why the database gives no folders: the engine's result of attaching it and opening the
// folder table, for the results that start-up cannot tell apart.
std::string DatabaseProblem(const std::string& path)
{
    IJetApi& jet = GetJetApi();
    JET_INSTANCE instance = 0;
    JET_SESID sesid = 0;
    if (jet.JetCreateInstance(&instance, "prvx-storedump") != JET_errSuccess)
        return "";
    jet.JetBeginSession(instance, &sesid, nullptr, nullptr);
    JET_ERR result = jet.JetAttachDatabase(sesid, path.c_str(), JET_bitDbReadOnly);
    if (result == JET_errSuccess) {
        JET_DBID dbid = 0;
        JET_TABLEID tableid = 0;
        result = jet.JetOpenDatabase(sesid, path.c_str(), nullptr, &dbid, JET_bitDbReadOnly);
        if (result == JET_errSuccess)
            result = jet.JetOpenTable(sesid, dbid, "Folders", nullptr, 0, JET_bitTableReadOnly, &tableid);
    }
    jet.JetTerm(instance);
    switch (result) {
    case JET_errSuccess:
        return "";
    case JET_errReadVerifyFailure:
        return "damaged: a page checksum does not hold";
    case JET_errDatabaseCorrupted:
        return "damaged: a page's structure does not hold";
    case JET_errDatabaseDirtyShutdown:
        return "not shut down cleanly";
    case JET_errFileNotFound:
        return "missing";
    default:
        return "engine result " + std::to_string(result);
    }
}

} // namespace

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    // A file kept because lines of it could not be read is named here as well as at the program's
    // next start.
    TellKeptCopiesOnStandardError();
    constexpr char kUsage[] = "usage: prvx-storedump [PLATFORM_ROOT]\n";
    if (const std::optional<int> exit = UsageExit(argc, argv, kUsage, {}))
        return *exit;
    if (argc > 2)
        return PrintUsage(kUsage, false);
    if (argc == 2)
        setenv("PRVX_PLATFORM_ROOT", argv[1], 1);

    CMailStore store;
    store.Init();
    IMailStoreServices& services = GetMailStoreServices();
    bool installed = services.FileExists(store.m_clientExePath);
    std::printf("Client executable: %s\n", Shown(store.m_clientExePath).c_str());
    std::printf("Store root: %s\n", Shown(store.m_storeRoot).c_str());
    std::printf("Database: %s\n", Shown(store.m_databasePath).c_str());
    std::printf("Client installed: %s\n", YesNo(installed));
    std::printf("Client bitness suits this program: %s\n", YesNo(store.IsClientSameBitness()));
    std::printf("Client running: %s\n", YesNo(store.IsClientRunning()));
    store.ReadDatabase(0);
    std::printf("Folder records: %zu%s\n", store.m_folders.size(),
                store.m_folders.empty() ? " (the store counts as not shut down properly)" : "");
    if (store.m_folders.empty()) {
        std::string problem = DatabaseProblem(ToNativePath(store.m_databasePath));
        if (!problem.empty())
            std::printf("Database: %s\n", problem.c_str());
    }
    for (const STR_STORE_FOLDER& folder : store.m_folders) {
        long files = CountMessageFiles(folder.directoryPath);
        std::printf("  %d\t%s\t%s\t%s\t%s\n", folder.folderId, folder.localStore ? "local" : "account",
                    Shown(folder.name).c_str(), Shown(folder.directoryPath).c_str(),
                    files < 0 ? "no directory" : (std::to_string(files) + " messages").c_str());
    }
    return 0;
}
