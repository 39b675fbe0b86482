// The text library's file readers, given a path whose folder name holds bytes that are not UTF-8
// (carried as U+DC80..U+DCFF): each opens the file those bytes name and reads what a plain name
// gives.
#include "support/scratch_folder.h"
#include "text/block_file_reader.h"
#include "text/header_lookup.h"
#include "text/mbox_lines.h"
#include "text/native_path.h"

#include <gtest/gtest.h>

#include <string>

TEST(PathBytes, EveryFileReaderOpensTheFileANameThatIsNotUtf8Names)
{
    const std::string message = "Subject: hi\r\nTo: x@y\r\n\r\nbody\r\n";
    static constexpr char kWideMessage[] = "S\0u\0b\0:\0 \0h\0i\0\r\0\n\0\r\0\n\0";
    const std::string wideMessage(kWideMessage, sizeof kWideMessage - 1);
    const std::string mailbox = "From - Sun Jan 04 2009 10:20:30\r\n" + message;
    for (const std::string folder : {"plain", "inst\xFF" "dir", "T\xE9l\xE9", "cut\xE2\x82"}) {
        SCOPED_TRACE(folder);
        ScratchFolder scratch;
        const std::u16string path = FromNativePath(scratch.Write(folder + "/m.eml", message));
        const std::u16string widePath = FromNativePath(scratch.Write(folder + "/w.txt", wideMessage));
        const std::u16string mailboxPath = FromNativePath(scratch.Write(folder + "/mailbox", mailbox));

        EXPECT_EQ(GetHeaderFromFileA(path, "To"), "x@y");
        EXPECT_EQ(ReadHeaderBlock(widePath), u"Sub: hi\r\n");
        EXPECT_EQ(ReadMboxHeaderBlockA(mailboxPath, 0), "Subject: hi\r\nTo: x@y\r\n\r\n");
        std::string read;
        EXPECT_EQ(ReadFileInBlocks(path, 7, [&read](const uint8_t* data, size_t size) { read.append(data, data + size); },
                                   [] {}),
                  0u);
        EXPECT_EQ(read, message);
    }
}
