#pragma once

#include "store/mime_header.h"
#include "store/mime_header_map.h"

#include <cstdint>
#include <string>
#include <vector>

// What a part's Content-Type makes of it.
enum MimePartKind : std::int32_t
{
    MimeKindPlainText = 0,  // text/plain, message/delivery-status, a part without any field
    MimeKindHtml = 1,       // text/html
    MimeKindAlternative = 2,
    MimeKindMixed = 3,
    MimeKindRelated = 4,
    MimeKindReport = 5,
    MimeKindMultipart = 6,  // any other multipart type
    MimeKindFile = 7,       // any other type
    MimeKindMessage = 8,    // message/rfc822
    MimeKindNotification = 9, // message/disposition-notification
    MimeKindNone = 10,      // no Content-Type, or a multipart without boundary
};

enum MimeTransferEncoding : std::int32_t
{
    MimeEncoding7Bit = 0, // also unknown or missing
    MimeEncoding8Bit = 1,
    MimeEncodingQuotedPrintable = 2,
    MimeEncodingBase64 = 3,
    MimeEncodingBinary = 4, // only written
};

enum MimeDisposition : std::int32_t
{
    MimeDispositionNone = 0, // none or another type
    MimeDispositionAttachment = 1,
    MimeDispositionInline = 2,
};

// Set by the caller of a load; any other value behaves like MimeLoadWriteAll.
enum MimeLoadMode : std::int32_t
{
    MimeLoadDisplay = 1,           // files to the application's temporary folder, icons, all post-parse steps
    MimeLoadConvertHtml = 11,      // no files written, HTML element conversion
    MimeLoadScan = 12,             // the duplicate search's full load
    MimeLoadHeaders = 14,          // the root's header block only
    MimeLoadPathsOnly = 15,        // no files written, no post-parse steps
    MimeLoadPathsOnlyToo = 16,     // the same
    MimeLoadPathsPostParse = 17,   // no files written, all post-parse steps
    MimeLoadMessageParts = 18,     // only message/rfc822 parts written
    MimeLoadFilesNoPostParse = 19, // files written, no post-parse steps
    MimeLoadWriteAll = 0,
};

// One MIME part. The message itself is the root part.
class CMimePart
{
public:
    CMimeHeaderMap headerMap;               // lower-cased name -> the last field of that name
    std::vector<STR_MIME_HEADER> headerList; // every field in file order
    MimePartKind kind = MimeKindNone;
    std::string contentType;
    std::string boundary;
    MimeTransferEncoding transferEncoding = MimeEncoding7Bit;
    std::int32_t codePage = 0;
    std::uint32_t headerLength = 0;         // bytes of the header block, its ending line included
    std::string contentId;
    MimeDisposition disposition = MimeDispositionNone;
    std::string description;
    std::string name;                       // "name" parameter of Content-Type
    std::string fileName;                   // "filename" parameter of Content-Disposition
    bool extendedName = false;              // the name saved under came from an RFC 2231 parameter (UTF-8)
    bool madeName = false;                  // name is one the reader made for a part the message names not
    bool unsplit = false;                   // a multipart whose boundary is missing or never found: its body is read whole
    std::u16string extension;
    std::u16string savedPath;
    std::vector<CMimePart> children;
    // 0 until the header block has been analysed; the root is 1. Wider than a 16-bit count,
    // since a crafted message can hold more parts than that.
    std::int32_t number = 0;
};
