/*
 * Stamps a list file by presence, byte count and an XXH64 digest of its bytes. Comparing a fresh
 * stamp with an old one tells whether another writer touched the file. It also keeps another
 * writer's file under a number and writes the error-log notes that WriteSharedList makes after a
 * merge or a kept file.
 */
#include "engine/shared_lists.h"

#include "engine/error_log.h"
#include "platform/file_operations.h"
#include "text/block_file_reader.h"
#include "text/native_path.h"

#include <cerrno>

#include <unistd.h>
#include <xxhash.h>

STR_LIST_FILE_STAMP TakeListFileStamp(const std::u16string& path)
{
    STR_LIST_FILE_STAMP stamp;
    // Taken is set even when the file cannot be opened. A missing file thus stamps as looked at
    // but absent, and its later appearance counts as a change.
    stamp.Taken = true;
    const int fd = OpenRegularFileForReading(ToNativePath(path));
    if (fd < 0)
        return stamp;
    XXH64_state_t* state = XXH64_createState();
    if (state != nullptr && XXH64_reset(state, 0) == XXH_OK) {
        stamp.Present = true;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            // An interrupted read is retried; any other error ends the loop like end of file, and
            // the stamp covers only the bytes read before it.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            XXH64_update(state, buffer, static_cast<size_t>(got));
            stamp.Size += static_cast<uint64_t>(got);
        }
        stamp.Digest = XXH64_digest(state);
    }
    XXH64_freeState(state);
    ::close(fd);
    return stamp;
}

bool ListFileChangedSince(const std::u16string& path, const STR_LIST_FILE_STAMP& stamp)
{
    if (!stamp.Taken)
        return false;
    const STR_LIST_FILE_STAMP now = TakeListFileStamp(path);
    // A removed file differs by Present alone; a rewritten file of equal size differs by its
    // digest.
    return now.Present != stamp.Present || now.Size != stamp.Size || now.Digest != stamp.Digest;
}

std::u16string KeepOthersListFile(const std::u16string& path)
{
    return KeepNumberedFile(path, KeepBy::CopyElseMove);
}

void NoteSharedListWrite(const std::u16string& errorsFile, const std::u16string& path, const std::u16string& kept)
{
    // An empty kept name means the other writer's file was merged rather than kept aside, so the
    // merge note is written.
    if (kept.empty())
        AppendErrorLogEntry(errorsFile,
                            {path, u"Error: Another program changed this list since this one read it.",
                             u"Undertaken Action: The list was written with what both wrote: the entries the other "
                             u"program added are kept, those it removed stay removed, and this program's own changes "
                             u"are added.",
                             u"Possible Cause: Another version of the program, another user of this data folder, or a "
                             u"person wrote the file while this program ran."});
    else
        AppendErrorLogEntry(errorsFile,
                            {path, u"Error: Another program changed this file since this one read it, and the two "
                                   u"cannot be merged.",
                             u"Undertaken Action: That file is kept as " + kept +
                                 u"; this program's list was written in its place.",
                             u"Possible Cause: Another version of the program, another user of this data folder, or a "
                             u"person wrote the file while this program ran."});
}
