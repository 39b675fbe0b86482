#pragma once

#include "store/mail_client_records.h"
#include "store/mime_part.h"
#include "system/file_info.h"
#include "system/file_names.h"
#include "platform/mshtml/html_records.h"
#include "text/decoded_pieces.h"

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CHtmlBodyDocument;
struct MimeFieldValue;

class CMessageOutput;

// Classification of one line of a header block.
struct STR_HEADER_LINE
{
    std::int32_t type = 0;   // 0 a new field, 1 a continuation, 2 an empty line, 3 not a header line
    std::int32_t colon = -1; // positions of the first colon, blank and tab; -1 when absent
    std::int32_t blank = -1;
    std::int32_t tab = -1;
};

// One child part found in a multipart body.
struct STR_PART_RANGE
{
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    bool closed = false;
};

// How a load reads a message beyond its mode: flags, combined with "|".
using MimeReadOptions = std::uint32_t;
// The records of the parts a load saves carry path, names, folder, existence and size only
// (no file times, size texts or icons).
constexpr MimeReadOptions kMimeReadPlainRecords = 0x1;
// The bytes of every part file the load writes are kept in savedContents as well.
constexpr MimeReadOptions kMimeReadKeepSavedContents = 0x2;
// A whole-file load of a path that names nothing or no regular file fails at once instead of
// after the wait for a locked file.
constexpr MimeReadOptions kMimeReadRegularFileOnly = 0x4;
// The part files are not written: the bytes each would hold are kept in savedContents under the
// path it would have been written to (numbered past the paths this load gave out, as if each
// were there), and the records tell of them as of written files. For a caller that only reads
// the parts' contents; there is nothing to delete afterwards.
constexpr MimeReadOptions kMimeReadPartsInMemory = 0x8;
// The texts are not made: plainText and htmlText stay empty, and the decoded bytes of each text
// part are kept with its code page (TextPartBytes); an 8-bit or 7-bit body as the file's image
// holds them (which the message then keeps), its line ends to be made CR LF when read.
// For a caller that reads the texts' material only; such a message is not for the post-parse
// steps or for writing back.
constexpr MimeReadOptions kMimeReadTextsUnmade = 0x10;
// The post-parse steps of the mode are not run (the caller runs those it needs): the HTML text
// stays as the message wrote it, and neither the file lists nor the texts are read again.
constexpr MimeReadOptions kMimeReadNoPostParse = 0x20;
// Full records, no kept contents, the wait for any path.
constexpr MimeReadOptions kMimeReadDefault = 0;

// One message file as a tree of parts; the message is itself the root part.
//
// After a load (LoadFromFile, LoadFromText): parsed tells whether it succeeded. The header
// fields, the part tree (kinds, names, code pages, header lengths), the decoded texts
// (plainText/htmlText, and their bytes plainBytes/htmlBytes), notificationText and the
// records of the parts the load saved (attachments, embedded; savedPath of each part) hold
// what the file says, as far as the mode reads it: a header-only load fills the root's fields
// and kind only. The saved files are the caller's to delete. A failed load leaves whatever it
// had read so far, and its saved files listed.
// After a post-parse step (PostParse runs them for the display modes; a caller may run one
// alone): ReadAttachmentList and ReadEmbeddedList add the files the message names in its
// fields (only files this load wrote) to attachments and embedded; StoreBodyBytes sets a body's
// bytes from its text; MoveEmbeddedToAttachments moves the embedded records. The part tree,
// the header fields and the texts stay as the load left them.
// After a compose (Compose, ComposeSimple, ComposeFull, FlattenForStorage): the part tree
// and the header fields are rebuilt from the texts, the file lists and the options, ready to
// be written (SaveToFile, AppendToMailbox); header lengths and the kept saved contents belong
// to the last load and no longer describe the tree.
// While one lives on a thread, the thread keeps a file's read buffer of up to 16 MB from one
// load to the next rather than 1 MB: a scan reads message after message, and a large buffer
// mapped anew for each large message has its pages cleared by the system every time. When the
// last one on the thread goes, a kept buffer larger than 1 MB goes back to the system.
class CKeptReadBuffers
{
public:
    CKeptReadBuffers();
    ~CKeptReadBuffers();
    CKeptReadBuffers(const CKeptReadBuffers&) = delete;
    CKeptReadBuffers& operator=(const CKeptReadBuffers&) = delete;
    // The capacity of the buffer the thread keeps for its next load (tests look at it).
    static std::size_t KeptCapacity();
};

class CMimeMessage : public CMimePart
{
public:
    bool parsed = false;
    std::u16string plainText;
    std::u16string htmlText;
    std::string plainBytes;
    std::string htmlBytes;
    std::string notificationText;
    std::int32_t headerCodePage = 0;
    std::int32_t defaultCodePage = 65001;
    std::vector<STR_FILE_INFO> attachments;
    std::vector<STR_FILE_INFO> embedded;
    std::u16string styleText;
    std::vector<std::u16string> remoteImages;
    MimeLoadMode loadMode = MimeLoadDisplay;
    bool imagesCollected = false;
    std::vector<STR_HTML_IMAGE> htmlImages;
    std::int32_t lastPartNumber = 1; // wider than 16 bits, like CMimePart::number

    struct SavedContent
    {
        std::u16string path;
        std::string bytes;
    };
    // With kMimeReadKeepSavedContents: the bytes of every part file the load wrote, as written;
    // with kMimeReadPartsInMemory: the bytes of every part file it would have written.
    std::vector<SavedContent> savedContents;
    // The kept bytes of the file written at the path; null when none were kept for it.
    const std::string* FindSavedContent(const std::u16string& path) const;
    // Whether the last load kept its part files in memory instead of writing them.
    bool KeptPartsInMemory() const { return (options_ & kMimeReadPartsInMemory) != 0; }
    // Whether the file the last load saved at the path is an enclosed message (message/rfc822).
    bool IsEnclosedMessage(const std::u16string& path) const;

    // The decoded bytes of one text part and the code page its text is read in.
    struct TextPartBytesView
    {
        std::string_view bytes;
        std::int32_t codePage = 0;
        PieceLineEnds lineEnds = PieceLineEnds::AsTheyAre;
    };
    // The text parts of one kind (HTML or plain) as the last load met them, in that order: the
    // kind's text is NarrowToWideKeepingBytes(bytes, codePage, 65001) of each (the bytes' line
    // ends made CR LF first where lineEnds says so, as DecodeInPieces reads them), joined. A step
    // that rewrites a text afterwards (post-parse, compose) leaves them as the load had them.
    std::vector<TextPartBytesView> TextPartBytes(bool html) const;
    // The kind's text, made from TextPartBytes (what a load without kMimeReadTextsUnmade makes).
    std::u16string MakeTextFromParts(bool html) const;
    // The text of one of them.
    static std::u16string MakeTextOfPart(const TextPartBytesView& part);
    // Whether the last load left the texts unmade (kMimeReadTextsUnmade).
    bool LeftTextsUnmade() const { return (options_ & kMimeReadTextsUnmade) != 0; }

    CMimeMessage();

    // Model.
    static bool FindPartByKind(const CMimePart& part, MimePartKind kind, CMimePart& found);
    static bool ReplacePartByNumber(CMimePart& node, std::int32_t number, const CMimePart& part);
    void Reset(bool keepHeaders);

    // Loading.
    bool LoadFromFile(const std::u16string& path, const std::u16string& tempFolder, std::uint32_t start,
                      std::uint32_t length, MimeLoadMode mode, MimeReadOptions options = kMimeReadDefault);
    bool LoadFromText(const char* text, const std::u16string& tempFolder, MimeLoadMode mode,
                      MimeReadOptions options = kMimeReadDefault);
    // A message held in memory, read as a message file of these bytes is read (a NUL and a lone
    // CR among them too).
    bool LoadFromBytes(std::string_view bytes, const std::u16string& tempFolder, MimeLoadMode mode,
                       MimeReadOptions options = kMimeReadDefault);
    bool ParsePart(std::FILE* file, std::uint32_t start, std::uint32_t length, CMimePart& part,
                   const std::u16string& tempFolder);
    bool ParsePartFromText(const char* text, std::uint32_t start, std::uint32_t length, CMimePart& part,
                           const std::u16string& tempFolder);
    void ClassifyHeaderLine(const std::string& line, const CMimePart& part, STR_HEADER_LINE& info) const;
    void AddHeaderLine(const std::string& line, CMimePart& part, const STR_HEADER_LINE& info);

    // Part headers and bodies.
    void AnalyzePartHeaders(CMimePart& part);
    void NumberPart(CMimePart& part);
    static bool IsMultipart(const CMimePart& part);
    static bool IsTextBody(const CMimePart& part);
    static bool IsAttachment(const CMimePart& part);
    static bool IsEmbedded(const CMimePart& part);
    void NameNamelessInlineImage(CMimePart& part);
    void NameUnsavedScanPart(CMimePart& part);
    static std::string MadePartName(const CMimePart& part);
    static std::string BuildContentType(const CMimePart& part);
    static std::string GetKindTypeName(const CMimePart& part);
    bool IsContentIdInHtml(const std::string& contentId);
    void CollectHtmlImages();
    // The ids of the HTML's "cid:" images into htmlImageIds_, from a text left unmade.
    void CollectHtmlImageIdsFromParts();
    static void WriteBytesToFile(const std::u16string& path, const std::string& bytes);

    // Header access.
    // The raw value of the part's field of that name (any case); null when it has none.
    static const std::string* FindFieldValue(const CMimePart& part, std::string_view fieldName);
    bool FindHeaderValue(const CMimePart& part, const std::string& name, std::string& value, bool unfold) const;
    bool GetHeader(const CMimePart& part, const std::string& name, std::u16string& text, bool unfold,
                   bool decode) const;
    std::uint16_t GetHeaderShort(const CMimePart& part, const std::string& name, std::uint16_t defaultValue) const;
    std::int32_t GetHeaderLong(const CMimePart& part, const std::string& name, std::int32_t defaultValue) const;
    bool GetHeaderBool(const CMimePart& part, const std::string& name, bool defaultValue) const;
    void GetAllHeaders(const CMimePart& part, std::string& out, bool unfold) const;
    void RemoveEmptyHeaders(CMimePart& part);
    std::int32_t GetPartCodePage(const CMimePart& part) const;
    // The code page raw 8-bit bytes in the part's header are read in (see DecodeHeaderValue):
    // that of the charset its Content-Type names where it is one 8-bit bytes are written in,
    // else that of the message's header (text/encoded_words.h RawHeaderCodePage: the charset of
    // the root's Content-Type, else the code page found from the header block's bytes).
    std::int32_t RawHeaderCodePage(const CMimePart& part) const;
    std::u16string GetFrom() const;
    std::u16string GetSubject() const;
    std::u16string GetTo() const;
    std::u16string GetCc() const;
    std::u16string GetBcc() const;
    std::u16string GetReplyTo() const;
    void GetRecipients(std::vector<std::u16string>& list) const;
    void GetSenders(std::vector<std::u16string>& list) const;
    void GetAddresses(std::vector<std::u16string>& list, bool recipients) const;
    void SetHeader(CMimePart& part, const std::string& name, const std::string& value, bool append);
    void SetHeaderText(CMimePart& part, const std::string& name, const std::u16string& value, bool append);
    void SetHeaderShort(CMimePart& part, const std::string& name, std::int16_t number, bool append);
    void SetHeaderLong(CMimePart& part, const std::string& name, std::int32_t number, bool append);
    void SetHeaderULong(CMimePart& part, const std::string& name, std::uint32_t number, bool append);
    void SetHeaderByte(CMimePart& part, const std::string& name, std::uint8_t number);
    void RemoveHeader(CMimePart& part, const std::string& name);
    static bool IsAppendableField(const std::string& name);
    static std::string GetAppendSeparator(const std::string& name);

    // Post-parse steps.
    void PostParse();
    int ReadAttachmentList();
    int ReadEmbeddedList();
    int CollectEmbeddedImages();
    void ResolveEmbeddedImages();
    void KeepHeadStyleSheets(const CHtmlBodyDocument& document);
    int CollectRemoteImages();
    void ConvertHtmlElements();
    void StoreBodyBytes(const std::u16string& text, bool html, std::int32_t codePage);
    void MoveEmbeddedToAttachments();
    void MakePreviewLines(STR_MAIL_ITEM& item) const;

    // Composing.
    void Compose(STR_COMPOSE_OPTIONS& options);
    void ComposeSimple(STR_COMPOSE_OPTIONS& options);
    void ComposeFull(STR_COMPOSE_OPTIONS& options);
    void ChooseBodyForms(STR_COMPOSE_OPTIONS& options) const;
    void MakeTextPart(CMimePart& part, const STR_COMPOSE_OPTIONS& options);
    void MakeMultipart(CMimePart& part, const STR_COMPOSE_OPTIONS& options);
    void MakeFilePart(CMimePart& part, STR_FILE_INFO& record, const STR_COMPOSE_OPTIONS& options);
    void TakeTextPart(const CMimePart& part);
    void TakeMultipart(const CMimePart& part);
    static std::string GetEncodingName(MimeTransferEncoding encoding);
    static std::string BuildContentDisposition(const CMimePart& part);
    static std::string NewBoundary(const STR_COMPOSE_OPTIONS& options);
    static std::string NewBoundaryFromSeed(std::int32_t seed);
    static std::string NewContentId(const STR_COMPOSE_OPTIONS& options);
    void SetDateNow(const std::string& zone);
    void SetCharset(CMimePart& part, std::int32_t codePage);
    void SetSummaryHeaders(const STR_MAIL_ITEM& item);
    void WriteAttachmentListHeader();
    void WriteEmbeddedListHeader();
    int EmbedLocalImages(const STR_COMPOSE_OPTIONS& options);
    void FlattenForStorage(bool writeList);

    // Writing message and mailbox files. Each is false when a read or a write failed.
    bool SaveToFile(const std::u16string& path);
    bool AppendToMailbox(const STR_MAIL_FOLDER& folder, STR_MAIL_ITEM& item, bool copyFile);
    static bool ReadEntryBytes(const std::u16string& mailboxPath, const STR_MAIL_ITEM& item, std::string& bytes);
    bool WritePartToFile(const CMimePart& part, std::FILE* file);
    bool WritePartToStream(const CMimePart& part, std::ostream& stream);
    static bool WriteFileBodyToFile(const std::u16string& path, MimeTransferEncoding encoding, std::FILE* file);
    static bool WriteFileBodyToStream(const std::u16string& path, MimeTransferEncoding encoding,
                                      std::ostream& stream);

private:
    bool IsRoot(const CMimePart& part) const { return &part == static_cast<const CMimePart*>(this); }
    void CarryPartChange(CMimePart& part);
    // SetHeader without carrying the change into the tree: for the part being parsed, which is
    // not in the tree yet.
    void StoreHeader(CMimePart& part, const std::string& name, const std::string& value, bool append);
public:
    // Bytes read from a file: the room for more is not cleared before the read fills it.
    class ReadBuffer
    {
    public:
        const char* data() const { return data_.get(); }
        std::size_t size() const { return size_; }
        std::size_t capacity() const { return capacity_; }
        std::string_view view() const { return {data_.get(), size_}; }
        void clear() { size_ = 0; }
        void reserve(std::size_t count);
        // Room for count more bytes after the bytes held; Commit adds those of them that were filled.
        char* Extend(std::size_t count);
        void Commit(std::size_t count) { size_ += count; }
        void assign(std::string_view bytes);
        void swap(ReadBuffer& other) noexcept;

    private:
        // Large buffers are mapped on their own (see ReadBuffer::reserve); mapped tells how
        // many bytes to unmap, 0 for an allocated one.
        struct Release
        {
            Release() noexcept : mapped(0) {}
            explicit Release(std::size_t bytes) noexcept : mapped(bytes) {}
            void operator()(char* data) const noexcept;
            std::size_t mapped;
        };
        std::unique_ptr<char[], Release> data_;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
    };

    // The bytes of a message's range in a file, read as far as the parse has asked for them.
    struct FileImage
    {
        int descriptor = -1;
        std::uint64_t start = 0; // file offset of the first byte
        std::uint64_t limit = 0; // bytes in the range
        ReadBuffer bytes;
        bool atEnd = false;
        bool Ensure(std::uint64_t size);
    };

private:
    // Whether a Base64 part's body is decoded where it stands in the file's image (a file part).
    static bool LeavesBase64Body(const CMimePart& part);
    void SettleUnsplitMultipart(CMimePart& part, const std::vector<STR_PART_RANGE>& ranges) const;
    enum class BodyBlock
    {
        None,     // no block to read: a multipart, Base64 lines, headers only, or an empty body kept
        Bytes,    // the bytes after the header block
        Finished, // nothing follows: the part is done
    };
    BodyBlock SettleBodyBlock(CMimePart& part, const std::vector<STR_PART_RANGE>& ranges, std::uint32_t length) const;
    static bool KeepsEmptyBody(const CMimePart& part);
    // head: bytes already read from the range's start (they are not read again).
    bool ParseFileRange(int descriptor, std::uint32_t start, std::uint32_t length, CMimePart& part,
                        const std::u16string& tempFolder, std::string_view head = {});
    bool ParseImagePart(FileImage& image, std::uint32_t start, std::uint32_t length, CMimePart& part,
                        const std::u16string& tempFolder);
    template <typename Reader>
    bool ReadPartLines(Reader& reader, std::uint32_t start, std::uint32_t length, CMimePart& part,
                       std::string& body, std::vector<STR_PART_RANGE>& ranges);
    template <typename ParseChild>
    bool FinishPart(CMimePart& part, std::string& body, const std::vector<STR_PART_RANGE>& ranges,
                    const std::u16string& tempFolder, ParseChild parseChild);
    bool HandlePartBody(CMimePart& part, std::string& body, const std::u16string& tempFolder);
    void HandleTextBody(CMimePart& part, std::string& body);
    bool SaveFilePart(CMimePart& part, std::string& body, const std::u16string& tempFolder);
    bool SaveMessagePart(CMimePart& part, std::string& body, const std::u16string& tempFolder);
    bool WritePartFile(const std::u16string& path, std::string& bytes);
    std::u16string NewPartPath(const std::u16string& folder, const std::u16string& name, const std::u16string& extension);
    void FillPartRecord(STR_FILE_INFO& record, const std::u16string& path, bool smallIcon) const;
    void BeginLoad(MimeLoadMode mode, MimeReadOptions options);
    // The part's "name" parameter (from the Content-Type read, or read again from contentType).
    static void TakeNameParameter(CMimePart& part, const MimeFieldValue& type);
    static void TakeNameParameter(CMimePart& part);
    std::u16string PartNameText(const std::string& given) const;
    bool FinishLoad(bool result);
    int ReadNamedFileList(const char* fieldName);
    std::u16string OwnPartsFolder() const;
    template <class Before, class After>
    void RunBodyOperation(int operation, Before before, After after);
    bool IsOwnSavedFile(const std::u16string& path) const;
    void SetLoadFolder(const std::u16string& tempFolder);

    // Where each text part's decoded body lies in plainBytes or htmlBytes, so that a part
    // written back carries its own text rather than the message's whole text.
    struct TextSpan
    {
        std::int32_t number = 0;
        bool html = false;
        std::size_t offset = 0;
        std::size_t length = 0;
        std::int32_t codePage = 0;
        bool inImage = false; // the bytes lie at offset in imageBytes_, not in plainBytes/htmlBytes
        bool crLf = false;    // in the image: the line ends are to be made CR LF
    };
    // Whether the HTML parts read so far have any bytes.
    bool HasHtmlBytes() const;
    // With kMimeReadTextsUnmade: a text part's body left in the file's image (bytes [from,
    // from + size) of it), when nothing in it is to change; false when it is to be copied.
    // With kMimeReadTextsUnmade: whether a text part's body, bytes at offset in the image being
    // parsed, stays there (nothing in it is to change); its span is then taken by HandleTextBody.
    bool KeepTextInImage(CMimePart& part, std::string_view bytes, std::size_t offset);
    // The body bytes of the part being parsed without the line break that belongs to the
    // boundary line after it (unchanged when no boundary line follows).
    std::string_view WithoutBoundaryBreak(std::string_view bytes) const;
    struct WriteState;
    void BeginWrite(const CMimePart& part, WriteState& state) const;
    void WritePart(const CMimePart& part, CMessageOutput& output, WriteState& state) const;
    void WritePartBody(const CMimePart& part, CMessageOutput& output, WriteState& state) const;
    void WriteHeaderBlock(const CMimePart& part, CMessageOutput& output) const;
    void WriteTextBody(const CMimePart& part, CMessageOutput& output, WriteState& state) const;
    bool WriteTree(const CMimePart& part, CMessageOutput& output) const;
    void BeginRebuild(STR_COMPOSE_OPTIONS& options);
    void BuildFileParts(std::vector<STR_FILE_INFO>& records, MimeDisposition disposition,
                        const STR_COMPOSE_OPTIONS& options, std::vector<CMimePart>& parts);
    void WriteFileListHeader(std::vector<STR_FILE_INFO>& records, const char* fieldName);

    MimeReadOptions options_ = kMimeReadDefault; // the options of the last load
    // Index of savedContents by path.
    std::unordered_map<std::u16string, std::size_t> savedIndex_;
    // The paths of the enclosed messages the load saved.
    std::vector<std::u16string> enclosedPaths_;
    // The saved file names the load has given out: the next number to try for each plain name.
    CUniqueFileNames partNames_;
    // Whether a boundary line follows the range of the part being parsed (its last line
    // break belongs to that line).
    bool boundaryFollows_ = false;
    // The plain lines after the Base64 data of the text part being parsed, as they stand.
    std::string base64Footer_;
    // The Base64 body of the file part being parsed, where it stands in the file's image; empty
    // when the body was gathered into the body text.
    std::string_view base64Body_;
    // The content ids of the HTML's images, folded, for IsContentIdInHtml.
    std::unordered_set<std::u16string> htmlImageIds_;
    int depth_ = 0;                // nesting depth of the part being parsed
    bool writeFailed_ = false;     // a part's file could not be written during the load
    bool partsUnread_ = false;     // the duplicate search's load left parts nested too deep unread
    std::vector<TextSpan> textSpans_;
    // With kMimeReadTextsUnmade: the file's image, kept when text parts' bytes lie in it (a
    // copy of the message shares it).
    std::shared_ptr<const ReadBuffer> imageBytes_;
    // The image being parsed, in which text parts are left until the message takes it over.
    const FileImage* parsingImage_ = nullptr;
    // Whether text parts of the image being parsed are left in it.
    bool textsInImage_ = false;
    // The span of the text part whose body KeepTextInImage left in the image, until handled.
    bool imageSpanPending_ = false;
    TextSpan imageSpan_;
    // The folder this load saves its parts in; the stored file lists may name its files.
    std::u16string loadFolder_;
    // The root's header block as the file holds it, when it holds an 8-bit byte (raw header
    // texts are read by it: RawHeaderCodePage); empty otherwise.
    std::string rawHeaderBlock_;
    // The code page found from it, once asked for.
    mutable std::optional<std::int32_t> rawHeaderCodePage_;
};

// The file that an item of a stored file list names in a folder: a bare file name, or a
// path whose folder is that folder. True, with the path set, only for a regular file that
// the folder itself holds: no "..", no other folder, no link that leads out of it.
bool ResolveFolderFile(const std::u16string& item, const std::u16string& folder, std::u16string& path);

// Whether a body looks like HTML (closing tags, or paired html/head/body tags).
bool LooksLikeHtml(const std::string& text, bool alsoXHtml);

// Whether a body that names no type is markup: after white space (and a byte-order mark) it
// begins with a tag or a declaration, and LooksLikeHtml finds HTML in it. A text that only holds
// markup somewhere ("see <http://host/path/>", "a </b> c") is text.
bool IsMarkupBody(std::string_view body);
