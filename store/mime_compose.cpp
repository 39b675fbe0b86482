/*
 * Builds the MIME tree of a CMimeMessage from its text forms and file lists, and flattens it again
 * for storage. Compose sets the header code page and then takes the simple path or the full path.
 * Each path starts with BeginRebuild, which clears the tree, stores the body bytes and decides
 * which text forms are wanted. Each path then makes text, multipart and file parts as local
 * copies. The message root either adopts one of them (TakeTextPart, TakeMultipart) or becomes a
 * container that holds them as children. FlattenForStorage keeps only the text forms, under an
 * alternative or as the root's own single text part.
 */
#include "store/mime_message.h"
#include "store/mime_syntax.h"

#include "system/path_text.h"
#include "text/codepage.h"
#include "text/nocase.h"

namespace {

// An invalid option code page falls back, so an unknown number there gives the message's
// defaultCodePage.
std::int32_t TextCodePage(const STR_COMPOSE_OPTIONS& options, std::int32_t fallback)
{
    return IsValidCodePage(options.codePage) ? options.codePage : fallback;
}

// A parameter value goes between double quotes on one header line: characters that would
// end the quotes or the line are replaced.
std::string CleanParameter(const std::string& text)
{
    std::string clean = text;
    for (char& c : clean)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Quotes, backslashes, control bytes and DEL each become an underscore and the length is
        // kept, so a"b becomes a_b.
        if (c == '"' || c == '\\' || byte < 0x20 || byte == 0x7F)
            c = '_';
    }
    return clean;
}

std::string WithoutAngles(const std::string& id)
{
    std::string bare;
    // Every angle bracket is dropped wherever it stands, not just at the ends: "<a<b>" becomes
    // "ab".
    for (const char c : id)
    {
        if (c != '<' && c != '>')
            bare.push_back(c);
    }
    return bare;
}

// The body bytes follow the text forms, in the code page the text parts declare.
void StoreTextForms(CMimeMessage& message, std::int32_t codePage)
{
    // An empty form is skipped, so this call leaves its stored bytes alone.
    if (!message.plainText.empty())
        message.StoreBodyBytes(message.plainText, false, codePage);
    if (!message.htmlText.empty())
        message.StoreBodyBytes(message.htmlText, true, codePage);
}

// A multipart is never transfer-encoded: a root that was a quoted-printable or Base64 text
// loses that field when it becomes a container.
void ClearContainerEncoding(CMimeMessage& message)
{
    // 7bit, 8bit and binary roots keep their field; only these two encodings are reset.
    if (message.transferEncoding == MimeEncodingQuotedPrintable || message.transferEncoding == MimeEncodingBase64)
    {
        message.transferEncoding = MimeEncoding7Bit;
        message.RemoveHeader(message, "Content-Transfer-Encoding");
    }
}

} // namespace

void CMimeMessage::Compose(STR_COMPOSE_OPTIONS& options)
{
    // Set before the branch because ComposeSimple returns early for a report, leaving this as its
    // only change.
    headerCodePage = TextCodePage(options, defaultCodePage);
    // Only exactly 1 picks the simple path; any other value composes in full.
    if (options.simpleFormat == 1)
        ComposeSimple(options);
    else
        ComposeFull(options);
}

void CMimeMessage::ChooseBodyForms(STR_COMPOSE_OPTIONS& options) const
{
    // Explicit format: both forms are wanted unless bothForms is 0, and then html picks one form,
    // so html set to 2 gives HTML only.
    if (options.explicitFormat == 1)
    {
        options.wantPlain = 1;
        options.wantHtml = 1;
        if (options.bothForms == 0)
        {
            options.wantHtml = options.html != 0 ? 1 : 0;
            options.wantPlain = options.html != 0 ? 0 : 1;
        }
        return;
    }
    // Otherwise a form is wanted when either its stored bytes or its text is non-empty.
    options.wantPlain = !plainBytes.empty() || !plainText.empty() ? 1 : 0;
    options.wantHtml = !htmlBytes.empty() || !htmlText.empty() ? 1 : 0;
}

void CMimeMessage::MakeTextPart(CMimePart& part, const STR_COMPOSE_OPTIONS& options)
{
    NumberPart(part);
    part.codePage = TextCodePage(options, defaultCodePage);
    part.contentType = BuildContentType(part);
    SetHeader(part, "Content-Type", part.contentType, false);
    // Code page 20127 (US-ASCII) is declared 7bit; every other code page is declared 8bit.
    part.transferEncoding = part.codePage == 20127 ? MimeEncoding7Bit : MimeEncoding8Bit;
    SetHeader(part, "Content-Transfer-Encoding", GetEncodingName(part.transferEncoding), false);
}

void CMimeMessage::MakeMultipart(CMimePart& part, const STR_COMPOSE_OPTIONS& options)
{
    NumberPart(part);
    // Each multipart gets a fresh boundary from NewBoundary.
    part.boundary = NewBoundary(options);
    part.contentType = BuildContentType(part);
    SetHeader(part, "Content-Type", part.contentType, false);
}

void CMimeMessage::MakeFilePart(CMimePart& part, STR_FILE_INFO& record, const STR_COMPOSE_OPTIONS& options)
{
    NumberPart(part);
    part.kind = MimeKindFile;
    // The shown name is the record's file name, else the name taken from its path, else
    // "Attachment".
    std::u16string shownName = record.fileName.empty() ? GetFileNameFromPath(record.path, true) : record.fileName;
    if (shownName.empty())
        shownName = u"Attachment";
    // Converted to code page 65001 and cleaned so that it fits inside a quoted parameter; the
    // extension still comes from the unconverted name.
    part.name = CleanParameter(WideToNarrow(shownName, 65001, 65001));
    part.fileName = part.name;
    part.extension = GetFileExtension(shownName);
    part.savedPath = record.path;
    part.contentType = BuildContentType(part);
    SetHeader(part, "Content-Type", part.contentType, false);

    // The record keeps the id as the reader gives it, without angle brackets; the field
    // always has them.
    record.contentId = WithoutAngles(record.contentId);
    // For example, "<x@y>" is kept in the record as "x@y" and written in the field as "<x@y>"; an
    // empty id gets a new one.
    if (record.contentId.empty())
        record.contentId = WithoutAngles(NewContentId(options));
    part.contentId = "<" + record.contentId + ">";
    SetHeader(part, "Content-Id", part.contentId, false);

    // A disposition text that says otherwise than the part would make it read back as
    // the other kind of file.
    const std::string given = ReadMimeFieldValue(record.contentDisposition, MimeFieldKind::ContentDisposition).type;
    // The given type is compared without case. For example, "Attachment; filename=a" on an inline
    // part fails, and so does an empty text; in both cases the text is rebuilt from the part.
    const bool agrees = part.disposition == MimeDispositionInline ? CompareNoCaseA(given, "inline") == 0
                                                                  : CompareNoCaseA(given, "attachment") == 0;
    if (!agrees)
        record.contentDisposition = BuildContentDisposition(part);
    SetHeader(part, "Content-Disposition", record.contentDisposition, false);

    // File parts are always Base64, whatever the record held.
    part.transferEncoding = MimeEncodingBase64;
    SetHeader(part, "Content-Transfer-Encoding", "base64", false);
}

void CMimeMessage::TakeTextPart(const CMimePart& part)
{
    kind = part.kind;
    codePage = part.codePage;
    contentType = part.contentType;
    SetHeader(*this, "Content-Type", contentType, false);
    // The root always declares 8bit here, whatever encoding the adopted part chose.
    transferEncoding = MimeEncoding8Bit;
    SetHeader(*this, "Content-Transfer-Encoding", "8bit", false);
    boundary.clear();
    children.clear();
}

void CMimeMessage::TakeMultipart(const CMimePart& part)
{
    kind = part.kind;
    boundary = part.boundary;
    contentType = part.contentType;
    SetHeader(*this, "Content-Type", contentType, false);
    // The children are copied from the part, and any QP or Base64 field left from a text root is
    // dropped.
    children = part.children;
    ClearContainerEncoding(*this);
}

std::string CMimeMessage::GetEncodingName(MimeTransferEncoding encoding)
{
    switch (encoding)
    {
    case MimeEncoding7Bit:
        return "7bit";
    case MimeEncodingQuotedPrintable:
        return "quoted-printable";
    case MimeEncodingBase64:
        return "base64";
    case MimeEncodingBinary:
        return "binary";
    // Any value not listed, 8bit among them, is named "8bit".
    default:
        return "8bit";
    }
}

std::string CMimeMessage::BuildContentDisposition(const CMimePart& part)
{
    // For an inline part named a.png this gives inline; filename="a.png". fileName has already
    // passed CleanParameter, so it cannot end the quotes.
    return std::string(part.disposition == MimeDispositionInline ? "inline" : "attachment") + "; filename=\"" +
           part.fileName + "\"";
}

// The tree is rebuilt from the text forms, whose bytes follow the code page the new text
// parts declare.
void CMimeMessage::BeginRebuild(STR_COMPOSE_OPTIONS& options)
{
    children.clear();
    textSpans_.clear();
    headerCodePage = TextCodePage(options, defaultCodePage);
    // The bytes are stored before ChooseBodyForms runs, because without an explicit format it
    // judges each form by plainBytes and htmlBytes.
    StoreTextForms(*this, headerCodePage);
    ChooseBodyForms(options);
}

void CMimeMessage::ComposeSimple(STR_COMPOSE_OPTIONS& options)
{
    // Reports are left as they are, apart from the header code page that Compose set.
    if (kind == MimeKindReport)
        return;
    BeginRebuild(options);

    CMimePart htmlPart;
    CMimePart plainPart;
    if (options.wantHtml != 0)
    {
        htmlPart.kind = MimeKindHtml;
        MakeTextPart(htmlPart, options);
    }
    if (options.wantPlain != 0)
    {
        plainPart.kind = MimeKindPlainText;
        MakeTextPart(plainPart, options);
    }
    // With both forms the root becomes multipart/alternative itself and holds copies of the plain
    // part first and the HTML part second.
    if (options.wantHtml != 0 && options.wantPlain != 0)
    {
        kind = MimeKindAlternative;
        MakeMultipart(*this, options);
        ClearContainerEncoding(*this);
        children.push_back(plainPart);
        children.push_back(htmlPart);
    }
    else if (options.wantHtml != 0)
        TakeTextPart(htmlPart);
    else if (options.wantPlain != 0)
        TakeTextPart(plainPart);
    // The simple path lists the attachments in a header instead of building parts for them.
    WriteAttachmentListHeader();
    parsed = true;
}

void CMimeMessage::BuildFileParts(std::vector<STR_FILE_INFO>& records, MimeDisposition partDisposition,
                                  const STR_COMPOSE_OPTIONS& options, std::vector<CMimePart>& parts)
{
    for (STR_FILE_INFO& record : records)
    {
        // Each record is marked not external, given the disposition passed in, and its part is
        // appended to parts in the records' order.
        record.external = 0;
        CMimePart file;
        file.disposition = partDisposition;
        MakeFilePart(file, record, options);
        parts.push_back(std::move(file));
    }
}

void CMimeMessage::ComposeFull(STR_COMPOSE_OPTIONS& options)
{
    BeginRebuild(options);

    CMimePart htmlPart;
    CMimePart relatedPart;
    CMimePart plainPart;
    CMimePart alternativePart;
    bool madeHtml = false;
    bool madeRelated = false;
    bool madePlain = false;
    bool madeAlternative = false;

    if (options.wantHtml != 0)
    {
        // embedded is checked only after EmbedLocalImages has run, and it decides whether a
        // related wrapper is made.
        EmbedLocalImages(options);
        htmlPart.kind = MimeKindHtml;
        MakeTextPart(htmlPart, options);
        madeHtml = true;
        if (!embedded.empty())
        {
            relatedPart.kind = MimeKindRelated;
            MakeMultipart(relatedPart, options);
            // The related part holds the HTML first and then one inline file part per embedded
            // record.
            relatedPart.children.push_back(htmlPart);
            BuildFileParts(embedded, MimeDispositionInline, options, relatedPart.children);
            madeRelated = true;
        }
    }
    if (options.wantPlain != 0)
    {
        plainPart.kind = MimeKindPlainText;
        MakeTextPart(plainPart, options);
        madePlain = true;
        // madeRelated implies madeHtml, so an alternative is made whenever both forms exist,
        // holding the plain part and then the related part or the bare HTML.
        if (madeRelated || madeHtml)
        {
            alternativePart.kind = MimeKindAlternative;
            MakeMultipart(alternativePart, options);
            alternativePart.children.push_back(plainPart);
            alternativePart.children.push_back(madeRelated ? relatedPart : htmlPart);
            madeAlternative = true;
        }
    }

    if (!attachments.empty())
    {
        kind = MimeKindMixed;
        boundary = NewBoundary(options);
        contentType = BuildContentType(*this);
        SetHeader(*this, "Content-Type", contentType, false);
        ClearContainerEncoding(*this);
        // Whichever body was made goes first. If plain was made without an alternative, no HTML
        // was made, so the chain simply picks the one body that exists.
        if (madeAlternative)
            children.push_back(alternativePart);
        else if (madePlain)
            children.push_back(plainPart);
        else if (madeRelated)
            children.push_back(relatedPart);
        else if (madeHtml)
            children.push_back(htmlPart);
        BuildFileParts(attachments, MimeDispositionAttachment, options, children);
    }
    else if (madeAlternative)
        TakeMultipart(alternativePart);
    else if (madePlain)
        TakeTextPart(plainPart);
    else if (madeRelated)
        TakeMultipart(relatedPart);
    else if (madeHtml)
        TakeTextPart(htmlPart);
    // Attachments are real parts on this path, so the list header is dropped.
    RemoveHeader(*this, "X-Attachments");
    parsed = true;
}

void CMimeMessage::FlattenForStorage(bool writeList)
{
    // Nothing happens when there are no files at all or when IsTextBody holds for the message.
    if ((attachments.empty() && embedded.empty()) || IsTextBody(*this))
        return;
    CMimePart alternative;
    CMimePart plain;
    CMimePart html;
    const bool hasAlternative = FindPartByKind(*this, MimeKindAlternative, alternative);
    const bool hasPlain = FindPartByKind(*this, MimeKindPlainText, plain);
    const bool hasHtml = FindPartByKind(*this, MimeKindHtml, html);
    // With an alternative, the root becomes it, with only the text forms as children. For example,
    // mixed(alternative(plain, related(html, img)), file) becomes alternative(plain, html).
    if (hasAlternative)
    {
        std::vector<CMimePart> forms;
        if (hasPlain)
            forms.push_back(plain);
        if (hasHtml)
            forms.push_back(html);
        contentType = alternative.contentType;
        SetHeader(*this, "Content-Type", contentType, false);
        kind = alternative.kind;
        boundary = alternative.boundary;
        children = std::move(forms);
    }
    else if (hasPlain || hasHtml)
    {
        const CMimePart& text = hasPlain ? plain : html;
        contentType = text.contentType;
        SetHeader(*this, "Content-Type", contentType, false);
        kind = text.kind;
        codePage = text.codePage;
        transferEncoding = text.transferEncoding;
        boundary.clear();
        SetHeader(*this, "Content-Transfer-Encoding", GetEncodingName(transferEncoding), false);
        children.clear();
    }
    if (writeList)
        WriteAttachmentListHeader();
    else
        RemoveHeader(*this, "X-Attachments");
    ResolveEmbeddedImages();
    CMimePart found;
    // The embedded list header is written only when embedded files remain and no HTML part is
    // found.
    if (!embedded.empty() && !FindPartByKind(*this, MimeKindHtml, found))
        WriteEmbeddedListHeader();
}
