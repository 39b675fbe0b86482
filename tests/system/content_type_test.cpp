/*
 * Checks GetContentTypeFromExtension against a mime.types file set with SetMimeTypesFile.
 * Whole-line and trailing "#" comments are ignored, and one type may list several extensions. The
 * first type naming an extension wins, so "txt" stays "text/plain". Case and a leading dot do not
 * matter, and unknown, empty or lone-dot extensions give "application/octet-stream".
 */
#include "system/content_type.h"

#include "platform/mime_types.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

TEST(ContentType, ByExtensionWithoutCaseOrDot)
{
    ScratchFolder folder;
    folder.Write("mime.types", "# comment\n"
                               "text/plain\t\ttxt text conf\n"
                               "image/jpeg jpeg jpg # trailing\n"
                               "text/other txt\n"
                               "application/x-empty\n");
    SetMimeTypesFile(folder.Native("mime.types"));
    struct Case {
        const char16_t* extension;
        const char* type;
    };
    const Case cases[] = {
        { u".txt", "text/plain" },  { u"TXT", "text/plain" }, { u"jpg", "image/jpeg" },
        { u".JPEG", "image/jpeg" }, { u"zzz", "application/octet-stream" },
        { u"", "application/octet-stream" },  { u".", "application/octet-stream" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetContentTypeFromExtension(c.extension), c.type);
    // Clearing the file path keeps this table from affecting later tests.
    SetMimeTypesFile("");
}
