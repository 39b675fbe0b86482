// The HTML editor: a document of our HTML layer shown by a browser, switched between read-only
// and editable, with the editing operations over its selection. Every operation that changes
// the document through more than one call runs inside one undo unit with a fixed title
// (EditorUndoUnit) and sets the modified flag when it ends; after a change of character
// formatting or of the selection the editor re-reads its format state and tells the host
// window (the format-changed notice).
//
// Life cycle: construct over a browser (may be null: then every operation does nothing) and a
// host window; LoadEditorDocument writes the document once; SetEditMode switches editing on or
// off any number of times afterwards. Handlers of the document's events (keys, mouse, drag)
// are attached while editing is on, the window's scroll handler while it is off.
//
// The operation groups are declared in marked sections below, each implemented in the .cpp
// file its heading names.
#pragma once

#include "htmledit/display_caret.h"
#include "htmledit/editor_line_tools.h"
#include "htmledit/html_format.h"
#include "htmledit/list_styles.h"
#include "htmledit/paragraph_format.h"
#include "htmledit/word_ranges.h"
#include "platform/mshtml/html_commands.h"
#include "platform/mshtml/html_events.h"
#include "platform/mshtml/html_markup.h"
#include "platform/mshtml/html_range_services.h"
#include "platform/mshtml/html_records.h"
#include "platform/mshtml/html_style_sheet.h"
#include "platform/mshtml/html_text_range.h"
#include "system/file_info.h"
#include "text/bstr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Arguments of a browser command: none, texts (a text, or header and footer) or a number.
struct EditorCommandInput {
    std::vector<std::u16string> texts;
    bool hasNumber = false;
    std::int32_t number = 0;
};

// Browser command ids and execution options the editor uses.
enum EditorBrowserCommand : int {
    BrowserCommandPrint = 6,
    BrowserCommandPrintPreview = 7,
    BrowserCommandPageSetup = 8,
    BrowserCommandCut = 11,
    BrowserCommandCopy = 12,
    BrowserCommandSelectAll = 17,
    BrowserCommandClearSelection = 18,
    BrowserCommandZoom = 19,
    BrowserCommandClose = 45,
};
enum EditorCommandOption : int {
    CommandOptionDefault = 0,
    CommandOptionPromptUser = 1,
    CommandOptionDontPromptUser = 2,
};

// Editing commands by number, and the bits of a command's status.
enum EditorEditCommand : int {
    EditCommandDelete = 17,
    EditCommandFontName = 18,
    EditCommandUndo = 43,
    EditCommandBackColor = 51,
    EditCommandBold = 52,
    EditCommandForeColor = 55,
    EditCommandItalic = 56,
    EditCommandUnderline = 63,
    EditCommandStrikeThrough = 91,
    EditCommandHorizontalLine = 2150,
    EditCommandRemoveFormat = 2230,
    EditCommandBlockFormat = 2234,
    EditCommandSubscript = 2247,
    EditCommandSuperscript = 2248,
    EditCommandCenter = 2250,
    EditCommandComposeSettings = 2318,
    EditCommandAutoUrlDetect = 2400,
    EditCommandKeepSelection = 2410,
};
enum EditorCommandStatus : int { CommandSupported = 1, CommandEnabled = 2, CommandLatched = 4, CommandNinched = 8 };
// Supported and enabled: what every caller asks for.
inline constexpr int kCommandAvailable = CommandSupported | CommandEnabled;

// Splits URL-encoded text ("a=1&b=x+y%21") into names and values; false when a "%" is not
// followed by two hexadecimal digits (the lists keep what was read up to there).
bool ParseQueryString(const std::u16string& text, std::vector<std::u16string>& names,
                      std::vector<std::u16string>& values);

// What the editor needs from the browser that shows its document: the browser's own commands,
// its properties and the navigator's texts. No web engine stands behind it here: the document
// itself is the editor's (HtmlEditor::Document).
class EditorBrowser {
public:
    virtual ~EditorBrowser() = default;
    virtual HRESULT ExecWB(int command, int option, const EditorCommandInput& input) = 0;
    // A command of the browser's own command group.
    virtual HRESULT ExecBrowserGroupCommand(int command) = 0;
    // 0 uninitialised ... 4 complete.
    virtual int ReadyState() const = 0;
    virtual float DocumentMode() const = 0;
    virtual bool Busy() const = 0;
    virtual bool Silent() const = 0;
    virtual void SetSilent(bool silent) = 0;
    virtual std::u16string LocationName() const = 0;
    virtual std::u16string LocationUrl() const = 0;
    // level -1: the plain refresh.
    virtual void Refresh(int level) = 0;
    virtual void Stop() = 0;
    virtual void SetVisible(bool visible) = 0;
    // The navigator's appVersion, platform and userAgent; false when there is no navigator.
    virtual bool Navigator(std::u16string& appVersion, std::u16string& platform, std::u16string& userAgent) const = 0;
};

// A browser that records what it is asked, for tests and tools.
class FakeEditorBrowser : public EditorBrowser {
public:
    struct Call {
        std::u16string name;   // "ExecWB", "Refresh", "Stop", "SetVisible", "SetSilent"
        int command = 0;
        int option = 0;
        EditorCommandInput input;
    };
    HRESULT ExecWB(int command, int option, const EditorCommandInput& input) override
    {
        calls.push_back({u"ExecWB", command, option, input});
        return execResult;
    }
    HRESULT ExecBrowserGroupCommand(int command) override
    {
        calls.push_back({u"ExecBrowserGroupCommand", command, 0, {}});
        return execResult;
    }
    int ReadyState() const override { return readyState; }
    float DocumentMode() const override { return documentMode; }
    bool Busy() const override { return busy; }
    bool Silent() const override { return silent; }
    void SetSilent(bool value) override
    {
        silent = value;
        calls.push_back({u"SetSilent", value ? 1 : 0, 0, {}});
    }
    std::u16string LocationName() const override { return locationName; }
    std::u16string LocationUrl() const override { return locationUrl; }
    void Refresh(int level) override { calls.push_back({u"Refresh", level, 0, {}}); }
    void Stop() override { calls.push_back({u"Stop", 0, 0, {}}); }
    void SetVisible(bool value) override
    {
        visible = value;
        calls.push_back({u"SetVisible", value ? 1 : 0, 0, {}});
    }
    bool Navigator(std::u16string& appVersion, std::u16string& platform, std::u16string& userAgent) const override
    {
        if (!hasNavigator)
            return false;
        appVersion = navigatorAppVersion;
        platform = navigatorPlatform;
        userAgent = navigatorUserAgent;
        return true;
    }

    std::vector<Call> calls;
    HRESULT execResult = S_OK;
    int readyState = 4;
    float documentMode = 11.0f;
    bool busy = false;
    bool silent = false;
    bool visible = true;
    std::u16string locationName;
    std::u16string locationUrl;
    bool hasNavigator = true;
    std::u16string navigatorAppVersion;
    std::u16string navigatorPlatform;
    std::u16string navigatorUserAgent;
};

// The look of highlight segments (the spelling marks).
struct EditorRenderStyle {
    std::u16string defaultTextSelection;
    std::u16string textDecoration;
    std::u16string textColor;
    std::u16string textBackgroundColor;
    std::u16string textDecorationColor;
    std::u16string textUnderlineStyle;
};

// The fixed titles of the editor's undo units.
enum class EditorUndoTitle {
    Paste,
    Delete,
    Align,
    Spacing,
    Indent,
    Wrap,
    Border,
    List,
    Format,
    SetFontSize,
    InsertHorizontalLine,
    CacheOnlineImage,
    DragDrop,
    KeyDown,
    ApplyFormattingToken,
};
std::u16string EditorUndoTitleText(EditorUndoTitle title);

// Messages the editor posts to its host window.
inline constexpr unsigned kEditorContextMenuMessage = 0x007B;
// lParam of the format-changed notice: both coordinates -2.
inline constexpr std::intptr_t kFormatChangedCoordinates = static_cast<std::intptr_t>(0xFFFEFFFEu);
// The id every event function object hands back to its handler.
inline constexpr int kEditorEventId = 0xE900;

class HtmlEditor;

// Calls one member of the editor for an event. It does not keep the editor alive: once the
// editor is gone, an event still held somewhere calls nothing.
class EditorFunctionObject {
public:
    using Handler = void (HtmlEditor::*)(int id, HtmlEvent& event);
    EditorFunctionObject(std::weak_ptr<HtmlEditor*> owner, Handler handler, int id)
        : owner_(std::move(owner)), handler_(handler), id_(id)
    {
    }
    // dispid 0 calls the handler; every other dispid calls nothing. Always S_OK.
    HRESULT Invoke(long dispid, HtmlEvent& event) const;
    Handler Target() const { return handler_; }

private:
    std::weak_ptr<HtmlEditor*> owner_;
    Handler handler_;
    int id_;
};
using EditorFunctionObjectPtr = std::shared_ptr<EditorFunctionObject>;

class HtmlEditor {
public:
    HtmlEditor(EditorBrowser* browser, HtmlHostWindow& host, std::uintptr_t windowHandle = 0);
    virtual ~HtmlEditor();
    HtmlEditor(const HtmlEditor&) = delete;
    HtmlEditor& operator=(const HtmlEditor&) = delete;

    // ---- Editor state and edit mode (html_editor.cpp) ----
    void LoadEditorDocument(const std::u16string& html, const std::u16string& fontName, int fontSize, int codePage,
                            const std::u16string& styleSheetText, int editMode);
    bool SetEditMode(int on);
    bool IsEditable();
    void AcquireEditServices();
    // A caret at the start of the first line when nothing is selected.
    void PlaceCaretWhereNone();
    void ReleaseDocumentServices();
    HtmlDocumentPtr GetHtmlDocument4();
    void ReadDocumentMode();
    bool IsModified() const { return m_modified != 0; }
    HRESULT GetCharset(std::u16string& charset);
    HRESULT SetCharset(int codePage);
    void OnEditorReadyStateChange(int id, HtmlEvent& event);
    // Overridable notice of a double-clicked image (kind 4) or horizontal line (kind 3).
    virtual void OnElementDoubleClick(int* kind);
    // The document (null without a browser), the selection refreshed into the selection members
    // (kind 0 none or caret, 1 text, 2 control), and the format-changed notice.
    HtmlDocumentPtr GetHtmlDocument();
    void RefreshSelectionRange();
    void NotifyFormatChanged(HtmlTextRange* range = nullptr);
    // The DIV lines of the document: all of them (all 1) or those overlapping the range (the
    // refreshed selection when null), numbered by their place among all DIVs. Returns the size.
    int CollectDivElements(std::vector<STR_HTML_BLOCK>& list, int all, const HtmlTextRange* range = nullptr);
    void CollectImageElements(std::vector<STR_HTML_IMAGE>& list);
    void CollectLinkElements(std::vector<STR_HTML_NODE>& list);
    HtmlEditView& View() { return *m_view; }
    HtmlHostWindow& Host() { return m_host; }
    EditorBrowser* Browser() const { return m_browser; }

    // ---- Browser commands, undo access and diagnostics (editor_commands.cpp) ----
    HRESULT PrintWithHeaderFooter(const std::u16string& header, const std::u16string& footer, int option);
    // A template path that names no existing file prints without a template.
    HRESULT Print(bool prompt, const std::u16string& templatePath);
    HRESULT PrintPreview(const std::u16string& templatePath);
    HRESULT PageSetup();
    HRESULT Cut();
    HRESULT Copy();
    HRESULT SelectAll();
    HRESULT ClearSelection();
    HRESULT SetTextZoom(int level);
    void Refresh(bool deep);
    void Close(bool full);
    void FocusDocument();
    bool HasFocus();
    HRESULT ExecBrowserCommand(int command);
    bool IsBusy();
    bool IsSilent();
    void SetSilent(bool silent);
    std::u16string GetLocationName();
    std::u16string GetLocationUrl();
    void Undo();
    void Redo();
    // Undoes unit after unit until nothing is left to undo.
    void UndoAll();
    std::u16string GetUndoDescription();
    std::u16string GetRedoDescription();
    int CountUndoUnits();
    int CountRedoUnits();
    bool CanUndo();
    bool CanRedo();
    // Empty until the editing services were acquired.
    std::u16string GetBrowserInfoText();
    // The editing command layer (editor_command_layer.cpp): a command runs only when its status
    // has every required bit. Commands of CGID_MSHTML run on the document, those of
    // CGID_BrowserCommands go to the browser; another group gives OLECMDERR_E_UNKNOWNGROUP, no
    // browser or document E_FAIL. An out value is emptied first. A command asked for a result
    // without an argument answers and changes nothing (a format its state, FontName and
    // FormatBlock their text, ForeColor and BackColor their colour; null when the selection has
    // no single value); a command that needs a value and gets none or one it cannot use gives
    // E_INVALIDARG.
    int QueryCommandStatus(int id);
    HRESULT ExecCommandInGroup(const GUID& group, int id, int option, const HtmlCommandValue* in,
                               HtmlCommandValue* out);
    HRESULT ExecMshtmlCommand(int id, int option, const HtmlCommandValue* in, HtmlCommandValue* out);
    HRESULT ExecMshtmlCommand(int id, int option, const EditorCommandInput& input);
    HRESULT ExecIfEnabled(int id, int required, int option);
    HRESULT ExecIfEnabledValue(int id, const HtmlCommandValue* value, int required, int option);
    // A null text runs the command without an argument; an empty text is an argument.
    HRESULT ExecIfEnabledText(int id, const std::u16string* text, int required, int option);
    HRESULT ExecIfEnabledBool(int id, bool value, int required, int option);
    HRESULT ExecIfEnabledShort(int id, std::int16_t value, int required, int option);
    HRESULT ExecIfEnabledInt(int id, int value, int required, int option);
    // The command's result through QueryCommandValue; out is cleared first and read only when
    // the command gave S_OK: empty or null give S_OK with out cleared, an error value gives its
    // code, a value of another type E_UNEXPECTED.
    HRESULT QueryCommandValue(int id, HtmlCommandValue& value, int required, int option);
    HRESULT QueryCommandBool(int id, bool& out, int required, int option);
    HRESULT QueryCommandInt(int id, int& out, int required, int option);
    // The low 16 bits of the number.
    HRESULT QueryCommandShort(int id, std::int16_t& out, int required, int option);
    HRESULT QueryCommandText(int id, std::u16string& out, int required, int option);
    static HRESULT TakeCommandBool(HRESULT result, const HtmlCommandValue& value, bool& out);
    static HRESULT TakeCommandInt(HRESULT result, const HtmlCommandValue& value, int& out);
    static HRESULT TakeCommandShort(HRESULT result, const HtmlCommandValue& value, std::int16_t& out);
    static HRESULT TakeCommandText(HRESULT result, const HtmlCommandValue& value, std::u16string& out);
    // Whether the document would run the command ("Cut", "Copy", "Paste", ...) on the selection:
    // only Copy while the document is not being edited. The clipboard is the desktop's: whether
    // it holds anything to paste is not asked.
    bool QueryCommandEnabled(const std::u16string& name);
    // The format state: with refresh read from the selection into the member, else the member.
    int GetBold(bool refresh);
    int GetItalic(bool refresh);
    int GetUnderline(bool refresh);
    int GetStrikeThrough(bool refresh);
    int GetSubscript(bool refresh);
    int GetSuperscript(bool refresh);
    // A justify state read as 1 clears the other three.
    int GetJustifyLeft(bool refresh);
    int GetJustifyCenter(bool refresh);
    int GetJustifyRight(bool refresh);
    int GetJustifyFull(bool refresh);
    // Both ends of the selection lie in an OL (a UL).
    int GetOrderedList(bool refresh);
    int GetUnorderedList(bool refresh);
    // A line the selection overlaps is a bullet line: sets m_fmtUnorderedList (it never clears
    // it: a UL found by GetUnorderedList stays until ResetFormatState).
    int GetBulletBlock(bool refresh);
    // The block around the selection is a DL, DT or DD (inline elements around it passed).
    int GetDefinitionList(bool refresh);
    // The first link the selection overlaps (with refresh), else the cached link texts; true
    // when there is an address.
    bool GetLinkAtSelection(std::u16string& href, std::u16string& text, bool refresh);
    bool IsCutEnabled();
    bool IsCopyEnabled();
    bool IsPasteEnabled();
    HRESULT GetFontName(std::u16string& name, bool refresh);
    void SetFontName(const std::u16string& name);
    void GetFontSize(int& size, bool refresh, HtmlTextRange* range);
    HRESULT GetForeColor(int& colour, bool refresh);
    void SetForeColor(int colour);
    // A colour text ("#FFFF00", "yellow") or a colour number (0x00BBGGRR).
    void SetBackColorText(const std::u16string& colour);
    void SetBackColor(int colour);
    // The tag name the blocks of the selection share ("DIV", "P", "H1", ...), empty when they
    // differ; set with a tag name, "<H1>" or "Normal" (a paragraph).
    HRESULT GetBlockFormat(std::u16string& name);
    void SetBlockFormat(const std::u16string& name);
    void ResetFormatState();
    void RemoveFormat();

    // ---- Event hook-up and the event function object (editor_events.cpp) ----
    EditorFunctionObjectPtr MakeFunctionObject(EditorFunctionObject::Handler handler, int id = kEditorEventId);
    void AttachDocumentEvents();
    void DetachDocumentEvents();
    HRESULT AttachReadyStateHandler();
    void DetachReadyStateHandler();
    void AttachScrollEvent();
    void DetachScrollEvent();
    void SetOffscreenBuffering(std::int16_t value);
    // The window's scroll handler while viewing.
    void OnDocumentScroll(int id, HtmlEvent& event);
    // A drop or the end of a drag closes the "DragDrop" undo unit a drag start opened.
    void OnEditorDrop(int id, HtmlEvent& event);
    void OnEditorDragEnd(int id, HtmlEvent& event);
    // What the browser tells the document and its window: the ready state changed, the window
    // scrolled. They run the handlers stored in the event properties.
    void FireReadyStateChange();
    void FireWindowScroll();
    // Puts a function object (or null) into a document event property ("onkeydown", ...).
    void PutDocumentEvent(const std::u16string& name, const EditorFunctionObjectPtr& object);
    // Keys that would change a document that is not editable lose their default action.
    void AttachReadOnlyGuard();
    void OnReadOnlyKey(int id, HtmlEvent& event);
    EditorFunctionObjectPtr GetDocumentEvent(const std::u16string& name) const;

    // ---- Document and selection content (editor_content.cpp) ----
    // Body inner markup by default; S_FALSE without a body. Left-to-right marks are dropped.
    HRESULT GetDocumentHtml(std::u16string& html, bool bodyOuter = false, bool htmlInner = false,
                            bool htmlOuter = false);
    HRESULT GetBodyText(std::u16string& text);
    // With quoted: one line per DIV with the prefix once per quote level.
    HRESULT GetPlainText(std::u16string& text, bool quoted, const std::u16string& quotePrefix);
    void GetEditorDocumentHtml(std::u16string& html, bool clearModified);
    void GetSelectionHtmlAndText(std::u16string& html, std::u16string& text, HtmlTextRange* range);
    void GetSelectionContent(std::u16string& text, std::u16string& html, HtmlTextRange* range, bool stripDiv,
                             bool stripBlockquote);
    bool GetSelectedImage(STR_HTML_IMAGE& image);
    bool GetSelectedHorizontalLine(STR_HTML_RULE& rule);
    bool IsRangeEmpty(HtmlTextRange* range);
    bool IsNearDocumentEnd(HtmlTextRange& range);
    void PasteHtml(const std::u16string& text, int repeat, const std::u16string& blockStartTag, bool asText);
    void InsertHtmlAtSelection(const std::u16string& html);
    // An empty text deletes the selection; caretMode 5 (6) leaves a caret at the start (end).
    void ReplaceSelection(const std::u16string& text, bool asHtml, int caretMode);
    int InsertLineBreak(int mode, HtmlTextRange& range);
    void NudgeCaret(HtmlTextRange& range);

    // ---- Page styles, style sheets, images and horizontal lines (editor_page_styles.cpp) ----
    void SetEditorStyleSheetText(const std::u16string& css);
    std::u16string GetEditorStyleSheetText();
    // The host's set-up of the page (the body's box and font, a background colour kept
    // unmodified) is no edit: the undo log does not record it. documentMode 0 means the
    // document's own.
    HRESULT ApplyBodyBoxStyle(int documentMode);
    HRESULT ApplyBodyFont();
    // Puts back the set-up's body style properties that an undo or redo took away with the
    // style a user's change recorded before the set-up (unrecorded, as the set-up).
    void RestoreBodySetup();
    HRESULT SetBodyBgColor(const std::u16string& colour, bool keepUnmodified);
    // "#FFFFFF" when the body names none.
    std::u16string GetBodyBgColor();
    void SetBodyBackgroundColor(std::uint32_t colour);
    void SetBodyBackgroundImage(const std::u16string& path);
    // One property of one rule: set (or, without set, removed); the rule keeps its place, a new
    // rule goes first.
    void SetEditorStyleRule(bool set, const std::u16string& selector, const std::u16string& property,
                            const std::u16string& value);
    void SetDocumentStyleRule(bool set, const std::u16string& selector, const std::u16string& property,
                              const std::u16string& value);
    bool GetFirstStyleSheetText(std::u16string& css);
    bool SetFirstStyleSheetText(const std::u16string& css);
    HRESULT GetFirstStyleSheet(HtmlStyleSheetPtr& sheet);
    // Only while viewing: remote images of the viewer's list shown (those whose address starts
    // with an allowed prefix, when restricted) or blocked; local files are never touched.
    void ShowRemoteImages(bool restrict, const std::vector<std::u16string>* allowedPrefixes);
    void BlockRemoteImages();
    // Only while editing: online images whose address a file record names take the local copy.
    void CacheOnlineImages(const std::vector<STR_FILE_INFO>& files);
    HRESULT InsertHorizontalLine(const std::u16string& styleText, bool unquoted);

    // ---- Paragraph, list and character formatting (editor_formatting.cpp) ----
    // Each line operation is one undo unit, also when no line is selected. Alignment codes:
    // 1 left, 2 center, 3 right, 4 justify, 0 none; the alignment the selection has comes off.
    void SetAlignment(int code, bool useStyle);
    // 2 double, 1 one and a half, other: none.
    void SetLineSpacing(int mode);
    // By 20 pixels within 0 to 300, or straight to 300 (absolute increase) or none.
    void SetIndent(bool increase, bool absolute);
    void SetWrapWidth(int percent);
    void SetBorder(const STR_HTML_BORDER& border, bool toggle);
    // One record given; a line that already has that list kind loses it.
    void SetListStyle(const STR_LIST_BULLET* bullet, const STR_LIST_NUMBERING* numbering,
                      const STR_LIST_CUSTOM* custom);
    // Bold, Italic, Underline, StrikeThrough, Subscript or Superscript by command number; at a
    // caret the format waits for the text typed next.
    void ToggleCharacterFormat(int commandId);
    // STRONG, EM, STRIKE become B, I, S; CENTER tags go. No undo unit.
    void NormalizeInlineTags(HtmlTextRange* range, int commandId);
    // HTML size 1-7 as a FONT element with its point size; at a caret an empty one that takes
    // the caret.
    HRESULT SetFontSize(int level);
    std::u16string GetBodyStyleText();

    // ---- Format records, formatting tokens and font sizes (editor_format_records.cpp) ----
    void RefreshFormatState(HtmlTextRange* range);
    void GetFontSizeAt(HtmlTextRange* range, int& size, const HtmlElementPtr& element);
    // Whether the range's text shows the HTML size already: read at its start, and set by every
    // element within it that sets a size.
    bool ShowsFontSize(const HtmlTextRange& range, int level);
    // Without force, a caret reads the cached state.
    void ReadRangeFormat(HtmlTextRange* range, STR_HTML_FORMAT& format, bool force);
    // One undo step; only while editing.
    void ApplyFormattingToken(const STR_HTML_FORMAT& token);
    void ReadDivFontStyle(HtmlTextRange* range, STR_HTML_FORMAT& format);
    void ApplyBodyBaseStyle(STR_HTML_FORMAT& format);
    // "12pt", "16px", "150%" or a keyword as an HTML size (1-7 with plusOne); the default size
    // for anything else.
    int CssFontSizeToHtmlSize(const std::u16string& size, bool plusOne);
    int PixelsToPoints(int pixels);
    int PointsToPixels(int points);
    // The default format of typed text: "bold,italic,underline,size,fore,back,face".
    HRESULT SetComposeSettings(const std::u16string& face, const int& size, std::uint32_t fore, std::uint32_t back,
                               const bool& bold, const bool& italic, const bool& underline);

    // ---- Offsets, selection helpers and search (editor_offsets.cpp) ----
    int GetRangeTextLength(HtmlTextRange* range);
    // The range's ends (the selection's when null) as offsets, and the selection put back on
    // offsets, in the one unit of TextOffsets: the road of every place the editor notes as a
    // number and selects again after a change. GetRangeOffsets and SelectCharacterRange are
    // the same in int.
    TextOffsets NoteOffsets(HtmlTextRange* range);
    void SelectOffsets(TextOffsets offsets, HtmlTextRange* range = nullptr, bool nudge = false);
    void GetRangeOffsets(int& start, int& end, HtmlTextRange* range);
    void SelectCharacterRange(int start, int end, HtmlTextRange* range, bool nudge);
    // Kinds of MoveRangeBy: to the document's start or end first (others move from where it is).
    static constexpr int kMoveToDocumentStart = 5;
    static constexpr int kMoveToDocumentEnd = 6;
    void MoveRangeBy(int kind, int count, HtmlTextRange* range);
    void GetSelectionMarkupPositions(int& start, int& end);
    void SetSelectionMarkupPositions(const int& start, const int& end);
    void ResetSelectionRange();
    void SelectElement(const HtmlElementPtr& element);
    bool IsWordCharBefore(HtmlTextRange* range);
    void RestoreEditorPosition(const int& showCaret, const int& line, const int& zoom);
    // Search from the selection on; a miss wraps once around the document (m_searchOrigin).
    bool FindTextForward(const std::u16string& text, const bool& matchCase, const bool& wholeWord,
                         const bool& setOrigin);
    bool FindTextBackward(const std::u16string& text, const bool& matchCase, const bool& wholeWord,
                          const bool& setOrigin);
    // RefreshSelectionRange, with a caret past the last character brought into the last line.
    void RefreshSelectionInText();
    // The range becomes the selection (and the held selection range); with scroll it is shown.
    void SelectRange(HtmlTextRange& range, bool scroll = false);
    void ScrollSelectionIntoView();
    bool FindTextFrom(const std::u16string& text, bool matchCase, bool wholeWord, bool setOrigin, bool forward);
    // Where the search began (a character offset); it also keeps a search from wrapping twice.
    int m_searchOrigin = 0;

    // ---- Lines and blocks: lookup and navigation; inserting, replacing, removing, splitting (editor_lines.cpp) ----
    void RefreshSelectedDivs(const bool& withPositions);
    // The records of the lines the selection overlaps only (m_blocks partial): a block selection
    // that grows from the caret reads the lines it reaches as it reaches them.
    void RefreshSelectedDivsAround();
    void InsertDivBlock(const int& position, const std::u16string& html, std::vector<STR_HTML_BLOCK>& lines,
                        const STR_HTML_FORMAT* format, const bool& copyQuotes, const bool& refresh, const int& count);
    struct BlockSelection;
    void FindEnclosingBlock(HtmlTextRange* range, STR_HTML_ELEMENT& record, HtmlElementPtr element);
    void FindAncestorByTag(HtmlTextRange* range, STR_HTML_ELEMENT& record, const std::u16string& tag,
                           HtmlElementPtr element);
    void CountAncestorsByTag(HtmlTextRange* range, const std::u16string& tag, int& count, HtmlElementPtr element);
    void UnwrapNestedDivs(HtmlElementPtr element, int level);
    int GetEnclosingDivTextLength(bool atEnd);
    bool IsRangeQuoted(HtmlMarkupPointer* start, HtmlMarkupPointer* end);
    void GetTextAroundDivs(int& beforeLength, std::u16string& beforeHtml, int& afterLength, std::u16string& afterHtml,
                           const bool& refresh);
    void GetTextAroundPointers(HtmlMarkupPointer* first, std::u16string& beforeHtml, std::u16string& beforeText,
                               HtmlMarkupPointer* last, std::u16string& afterHtml, std::u16string& afterText);
    void GetTextAroundEnclosingBlock(int& beforeLength, std::u16string& beforeHtml, int& afterLength,
                                     std::u16string& afterHtml, const bool& refresh);
    int GetDivIndexBeforeSelection(const bool& requireEmpty);
    int FindPrevEmptyUnquotedDiv(const int& from);
    int FindNextUnquotedDiv(const int& from);
    int FindPrevUnquotedDivPlusOne(const int& from);
    int GetFirstDivIndex(HtmlTextRange* range);
    void ComputeSelectedDivSpan(BlockSelection& span, const bool& recompute);
    void DropUnselectedDivs();
    int FirstSelectedBlock(const std::vector<STR_HTML_BLOCK>& blocks);
    int LastSelectedBlock(const std::vector<STR_HTML_BLOCK>& blocks);
    // Modes of GoToDiv: the caret to the line's start or end (others select the line's text).
    static constexpr int kCaretToLineStart = 3;
    static constexpr int kCaretToLineEnd = 4;
    // The select-and-report mode that puts the caret at the item's start.
    static constexpr int kSelectCaretAtStart = 5;
    void GoToDiv(const int& line, const int& mode, const int& count, HtmlTextRange* range);
    void SelectDivByIndex(int line);
    void CaretToFirstVisibleLine(const int& mode);
    std::u16string CreateDivElement(std::u16string html, const STR_HTML_FORMAT* format);
    void RemoveDivAt(const int& line);
    void ModifyLastDivHtml(const int& mode, const std::u16string& html, std::vector<STR_HTML_BLOCK>& lines,
                           HtmlTextRange* range, const int& shift);
    // byMarkupOnly: the rest of the line always moves as markup read and parsed back (the
    // tests compare the quicker move of its nodes with it). True when the rest's nodes moved.
    bool SplitLineAtCaret(bool byMarkupOnly = false);
    // After a split: the character formats read at the caret before it (bold, italic, ...) go
    // on at the caret where it stands now.
    void CarryFormatsOn(const STR_HTML_FORMAT& carried);

    // ---- Line deletion, re-quoting and block marks (editor_requote.cpp) ----
    void DeleteSelectionContents();
    void DeleteSelection();
    void MarkSelectedBlocks();
    void ClearBlockMarks();
    void DeleteRange(HtmlTextRange* range, bool viaPaste, bool viaMarkup, int move);
    // The records' quote lists and inner markup (the part of each line inside the selection)
    // are the caller's; one undo unit "Quote".
    void RequoteLines(std::vector<STR_HTML_BLOCK> lines);
    void GetSelectionPositionsAndWrap(int& start, int& end, const std::u16string& text);
    HRESULT SetDivMarkupPositions(STR_HTML_BLOCK& block);
    bool ExtendSelectionToLineEnd();

    // ---- Wrapping and unwrapping the selected lines (editor_wrap.cpp) ----
    void CleanUpBlocks(const std::u16string& wrapper, int mode, const std::u16string& inner,
                       const std::u16string& middle, const std::u16string& second);

    // ---- Edit-mode DOM handlers (editor_mouse.cpp) ----
    void OnEditorKeyUp(int id, HtmlEvent& event);
    void OnEditorMouseOver(int id, HtmlEvent& event);
    void OnEditorMouseMove(int id, HtmlEvent& event);
    void OnEditorMouseOut(int id, HtmlEvent& event);
    void OnEditorClick(int id, HtmlEvent& event);
    void OnEditorMouseDown(int id, HtmlEvent& event);
    void OnEditorMouseUp(int id, HtmlEvent& event);
    void OnEditorDragStart(int id, HtmlEvent& event);
    void OnEditorDoubleClick(int id, HtmlEvent& event);
    // The host keeps the view rectangle equal to the client area of the window that shows the
    // document (on every resize); the mouse handlers act only inside it.
    void SetViewRect(const HtmlLayoutBox& rect);
    // Whether a link's address may go to the host: http, https and mailto only.
    static bool IsNavigableLinkAddress(const std::u16string& href);
    // The host's status text and link navigation; a navigation goes out only for an address
    // IsNavigableLinkAddress accepts (false otherwise, or without a receiver).
    void NotifyStatusText(const std::u16string& text);
    bool NotifyNavigation(const std::u16string& href, const std::u16string& text);
    // Messages of the mouse handlers: the cursor request, the focus notice.
    static constexpr unsigned kSetCursorMessage = 0x0020;
    static constexpr unsigned kStoreFocusInfoMessage = 0xC0F1;
    // The cursor (the event's client point) lies in the body's box, from the view's top to the
    // view rectangle's height.
    bool IsInsideHitRect(const HtmlEvent& event);
    // The link at the event's element or point, into m_hoverHref and m_hoverText.
    bool HitTestLink(const HtmlEvent& event);
    void RefreshFormatAndNotify();
    HtmlLayoutBox m_viewRect;
    std::function<void(const std::u16string& text)> m_statusTextNotice;
    std::function<void(const std::u16string& href, const std::u16string& text)> m_navigationNotice;

    // ---- Key-down handler (editor_keys.cpp) ----
    void OnEditorKeyDown(int id, HtmlEvent& event);
    // Shift with a navigation key: the block selection grows (direction 2 down, 1 up).
    void ExtendBlockSelection(int direction);
    // Enter and Backspace by the quote depth and the block around the caret, in one undo unit.
    void EnterOrBackspace(HtmlEvent& event, bool enter);
    void EnterInLink(const HtmlElementPtr& link);
    void EnterInItem(const STR_HTML_ELEMENT& block);
    void BackspaceInDefinition(HtmlEvent& event, const STR_HTML_ELEMENT& block);
    void QuotedLineKey(HtmlEvent& event, bool enter);
    // Enter in a quoted line: the text after the caret to a quoted line of its own.
    void SplitQuote(std::vector<STR_HTML_BLOCK>& lines, std::u16string before, std::u16string after, bool shift);
    // The markup and text around the caret and the lines it is in (the innermost only, for a
    // caret); false when it is in no line.
    bool ReadAroundCaret(std::u16string& before, std::u16string& beforeText, std::u16string& after,
                         std::u16string& afterText, std::vector<STR_HTML_BLOCK>& lines);
    // How Enter split a quoted line: not at all (the view's own Enter runs), through the markup
    // of both sides of the caret read and parsed back, or by moving the nodes after the caret.
    enum class QuoteSplit { None, ByMarkup, ByNodes };
    // Enter (shift: Shift+Enter) at the caret in a quoted line, the selection gone. Where the
    // nodes give what the markup gives they move; byMarkupOnly: always through the markup (the
    // tests compare the two ways).
    QuoteSplit SplitQuotedLineAtCaret(bool shift, bool byMarkupOnly = false);
    // The move of the nodes: false (nothing changed) where the markup's way is needed.
    bool SplitQuotedLineByNodes(bool shift);
    void DeleteWordBeforeCaret();

    // ---- Caret browsing and caret movement (editor_caret.cpp) ----
    // Kinds of MoveCaret (count -1 Left, 1 Right for kind 0) and the keys the viewer maps to them.
    enum CaretMove : int {
        CaretMoveCharacter = 0,
        CaretMoveHome = 3,
        CaretMoveEnd = 4,
        CaretMoveDown = 7,
        CaretMoveUp = 8,
        CaretMovePageDown = 9,
        CaretMovePageUp = 10,
    };
    // Brings the window in line with the caret-mode byte: with it on the caret shows (at the
    // selection when there is one) and the host draws the vertical scroll bar; in edit mode the
    // selection is only selected and scrolled into view.
    void ApplyCaretMode();
    void SelectAndScroll();
    void MoveCaretToPoint(int x, int y);
    // The caret goes to the selection's start; the selection's end moves with Shift from now on.
    void MoveCaretToSelection();
    // Moves the caret (and, with Shift down, the selection's moving end) by the kind; Ctrl makes
    // Left and Right move by words and Home and End go to the document's start and end. Without
    // Shift the selection is a caret at the caret's new place.
    void MoveCaret(int kind, int count);
    // The selection becomes a caret at the display pointer.
    void SelectAtCaret();
    // Document scrolling through the style sheet's BODY rule ("overflow-y: scroll" on, "scroll:
    // no" off), and the body's scroll attribute.
    void SetDocumentScrolling(bool on);
    void SetBodyScroll(bool on);
    // Has the host repaint the view.
    void ForceRelayout();
    // The editor's window; 0 without a document.
    std::uintptr_t GetDocumentWindow();
    // Left and top: the document window's place on the screen; right and bottom 0. All four 0
    // without the window.
    HtmlLayoutBox GetWindowScreenPosition();
    // The body is taller than the view and not scrolled to its end.
    bool CanScrollDown();
    // Makes the caret and the display pointer of caret browsing when they are missing.
    void EnsureCaret();
    // A navigation key (Left, Right, Home, End, Up, Down, Page Up, Page Down) while caret
    // browsing is on and editing off: the caret moves and the key is used (true); any other
    // key, or another mode, is left to the document (false).
    bool TranslateCaretKey(int virtualKey);

    // Which end of a caret-browsing selection moves: 1 the end, 0 the start.
    std::uint8_t m_caretAnchorAtEnd = 1;
    std::unique_ptr<htmledit::HtmlCaret> m_caret;
    std::unique_ptr<htmledit::HtmlDisplayPointer> m_displayPointer;
    // The height of the view rectangle.
    htmledit::HtmlViewGeometry m_viewGeometry;
    // The host window's client edge and vertical scroll bar, as caret browsing wants them.
    bool m_clientEdge = false;
    bool m_verticalScrollBarShown = false;

    // ---- Links, list items, images and decoding (editor_links.cpp) ----
    // The elements of the kind (htmledit::HtmlNodeKindFilter) that overlap the range.
    void CollectElementsInRange(HtmlTextRange* range, int kind, std::vector<STR_HTML_NODE>& out);
    // An empty href replaces the node's link by its content; otherwise the node's link (or a new
    // one pasted at the selection, whose markup goes into the node) gets the href and the
    // node's text.
    void ApplyLink(STR_HTML_NODE& node);
    // Removes the links the selection overlaps (at a caret: the link around it), keeping their
    // text and the selection.
    void RemoveLinksInSelection();
    // In a definition term: a definition follows the term's element, the caret in it.
    void InsertDefinitionAfterTerm();
    // The item (wrapped in DD, or LI) follows the term or definition (any element for LI) that
    // holds the selection's start; the caret goes to the end of that element.
    void InsertDefinitionItem(std::u16string html);
    void InsertListItem(std::u16string html);
    // Writes the record's properties to its image (a new image, pasted at the selection, when
    // the record has none) and links it to the record's href.
    void ApplyImage(STR_HTML_IMAGE& image, const bool& styleWidth, const bool& styleHeight);
    // The selected text decoded from Base64 (unless raw) replaces the selection as text; a text
    // that does not decode leaves the selection as it was.
    void DecodeSelection(const int& raw);

    // ---- Element collections, class marks and editable regions (editor_collections.cpp) ----
    int CollectAllElements(std::vector<STR_HTML_NODE>& out);
    void CollectElementsOfCode(std::vector<STR_HTML_NODE>& out, const HtmlTagCode& code);
    void UnwrapElementsOfCode(const HtmlTagCode& code, const std::u16string& className);
    void ScrollToElementById(const std::u16string& name);
    // Mode 0 switches contentEditable; other modes name no attribute and change nothing.
    void SetContentEditableAll(const bool& set, const bool& editable, const int& mode);
    void ApplyClassMarkAt(const int& start, const int& end, const HtmlTagCode& code, const std::u16string& className,
                          const bool& unmark, const int& mode);
    void ApplyClassMark(const HtmlTagCode& code, const std::u16string& className, const bool& unmark, const int& mode);
    bool HasMarkedParent(HtmlMarkupPointer* start, HtmlMarkupPointer* end, const HtmlTagCode& code,
                         const std::u16string& className);
    bool SelectMarkedParent(std::u16string& text, const std::u16string& tag, const std::u16string& className,
                            const int& mode);
    bool SelectMarkedElementInSelection(std::u16string& text, const std::u16string& tag,
                                        const std::u16string& className, const int& mode);

    // ---- Words, spelling marks and highlights (editor_words.cpp) ----
    // The registered messages of the word check: "uiWordUnknown" (sent to the parent, wParam
    // the address of an htmledit::STR_WORD_ITEM, lParam -1, answer 1 for an unknown word),
    // "uiMarkWord" (posted to the editor's window with the ticket of a word waiting for its
    // mark in wParam and -1 in lParam) and "uiUnmarkWord" (registered only).
    static unsigned WordUnknownMessage();
    static unsigned MarkWordMessage();
    static unsigned UnmarkWordMessage();
    // The editor's window hands its messages here first: "uiMarkWord" is handled (true, with
    // its result), every other message is not.
    bool HandleWordMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result);
    void TrimRangeToWord(HtmlTextRange* range, std::u16string_view separators = htmledit::kEditorWordSeparators);
    void CollectWordsInRange(std::vector<htmledit::STR_WORD_ITEM>& words, HtmlTextRange* range);
    // Asks the parent about every word of the line at the caret (moved by offset characters
    // first) and posts "uiMarkWord" for each unknown one. The word's places wait with the
    // editor, as live places that follow the edits made before the message is handled.
    void CheckTypedWords(const int& offset);
    // Marks the word of the ticket (wParam; lParam -1) when its places still hold the word;
    // else, or for a ticket not waiting, marks nothing. Returns 1.
    std::intptr_t OnMarkWord(std::uintptr_t ticket, std::intptr_t lParam);
    void MarkWordAt(const int& start, const int& end, const bool& unmark, const int& mode);
    void MarkSelectedWord(const bool& unmark, const int& mode);
    void RemoveAllHighlightSegments();
    // The marks inside the DIV line that holds the range (the selection when null); the range
    // given widens to that line. Returns how many were removed.
    int RemoveHighlightInSelection(HtmlTextRange* range);
    // The marks that lie between the two places; how many were removed.
    int RemoveHighlightSegments(const HtmlMarkupPointer& start, const HtmlMarkupPointer& end);
    void ReadCaretContext(HtmlTextRange* range, htmledit::STR_CARET_CONTEXT& out);
    bool SelectWordAtCaret(htmledit::STR_WORD_ITEM& out, const int& mode);
    void SelectWordItem(const htmledit::STR_WORD_ITEM& item, const int& mode);
    void CollectWordsFromSelection(std::vector<htmledit::STR_WORD_ITEM>& words);
    void AutoCorrectWords(std::vector<htmledit::STR_WORD_ITEM>& unknown,
                          const std::map<std::u16string, std::u16string>& table, int& count);
    // Mode 0 upper case, 1 lower case, 2 toggled, 3 first letter upper and the rest lower.
    void ChangeCaseOfWords(const int& mode);
    void MarkAllOccurrences(const std::u16string& text, std::vector<htmledit::STR_WORD_ITEM>& found,
                            const bool& fromEnd, const bool& matchCase, const bool& wholeWord, const bool& useClass);

    // The spelling marks, one segment each, painted by the rendering services in the highlight
    // style; their ends are live places.
    std::vector<HtmlHighlightSegmentPtr> m_highlightSegments;
    // Unknown words posted for marking and not marked yet, by ticket: the word and its places,
    // which follow the edits (text put at the word's edges stays outside them).
    struct PendingWordMark {
        std::u16string word;
        HtmlMarkupPointerPtr start;
        HtmlMarkupPointerPtr end;
    };
    std::map<std::uintptr_t, PendingWordMark> m_pendingWordMarks;
    std::uintptr_t m_nextWordMarkTicket = 1;
    HtmlHighlightRenderingServices m_highlightRendering;
    // SendMessage to the parent window; without a parent no word is unknown.
    std::function<std::intptr_t(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)> m_sendToParent;

    // ---- Members ----
    // Editor state.
    std::uint8_t m_modified = 0;
    int m_fmtBold = 0;
    int m_fmtItalic = 0;
    int m_fmtUnderline = 0;
    int m_fmtStrikeThrough = 0;
    int m_fmtSubscript = 0;
    int m_fmtSuperscript = 0;
    std::u16string m_fmtFontName;
    int m_fmtFontSize = 3;
    int m_fmtForeColor = 0;
    int m_fmtJustifyLeft = 0;
    int m_fmtJustifyCenter = 0;
    int m_fmtJustifyRight = 0;
    int m_fmtJustifyFull = 0;
    int m_fmtUnorderedList = 0;
    int m_fmtOrderedList = 0;
    int m_fmtDefinitionList = 0;
    std::u16string m_fmtLinkHref;
    int m_hoverLinkActive = 0;
    std::u16string m_hoverHref;
    std::u16string m_hoverText;
    std::uint8_t m_dragUndoOpen = 0;
    int m_editorDocumentLoaded = 0;
    int m_editMode = 0;
    int m_documentEventsHooked = 0;
    int m_scrollEventHooked = 0;
    std::uint8_t m_blockSelectActive = 0;
    std::uint8_t m_blockSelectStarted = 0;
    std::uint8_t m_blockMarksShown = 0;
    struct BlockSelection {
        int first = -1;
        int last = -1;
        int count = 0;
    } m_blockSelection;
    int m_blockSelectDirection = 0;
    std::vector<STR_HTML_BLOCK> m_blocks;
    // m_blocks holds the lines a block selection has overlapped so far (in line order), not
    // every line; read while the document's tree stood at that change count.
    std::uint8_t m_blocksPartial = 0;
    unsigned long m_blocksChangeCount = 0;
    std::int16_t m_altKey = 0;
    std::int16_t m_ctrlKey = 0;
    std::int16_t m_shiftKey = 0;
    std::u16string m_defaultFontName;
    std::int16_t m_defaultFontSize = 4;
    int m_codePage = 0;
    std::uint8_t m_checkSpelling = 0;
    std::uint8_t m_focusNotice = 0;
    std::vector<int> m_fontSizePoints;

    // Services of the document, held while editing services are acquired: the document as
    // markup services, container and highlight services, the host as its window, the undo log,
    // the view as display and editing services.
    HtmlDocumentPtr m_markupServices;
    HtmlHostWindow* m_window = nullptr;
    HtmlUndoLog* m_undoManager = nullptr;
    HtmlDocumentPtr m_markupContainer;
    HtmlEditView* m_displayServices = nullptr;
    HtmlDocumentPtr m_highlightServices;
    std::shared_ptr<EditorRenderStyle> m_highlightStyle;
    HtmlDocumentPtr m_document3;
    HtmlDocumentPtr m_document4;
    HtmlElementPtr m_bodyElement2;
    HtmlElementPtr m_bodyTextContainer;
    HtmlEditView* m_editServices = nullptr;
    HtmlStyleSheetPtr m_editorStyleSheet;
    int m_documentMode = 0;
    std::u16string m_pendingStyleSheetText;

    // Members of the viewer the editor shares: the document, the selection (text range, control
    // range, kind), the caret-mode byte and the element lists.
    HtmlDocumentPtr m_document;
    // The body style properties the host's set-up put, with their values.
    std::vector<std::pair<std::u16string, std::u16string>> m_bodySetup;
    HtmlTextRangePtr m_selectionRange;
    std::vector<HtmlElementPtr> m_controlRange;
    int m_selectionKind = 0;
    std::uint8_t m_caretMode = 0;
    // Caret browsing was on when editing was switched on: it comes back when editing ends.
    std::uint8_t m_caretModeBeforeEdit = 0;
    std::vector<STR_HTML_BLOCK> m_divElements;
    std::vector<STR_HTML_NODE> m_linkElements;
    std::vector<STR_HTML_IMAGE> m_imageElements;

    // The document's designMode ("On"/"Off"), its charset texts and its event properties.
    std::u16string m_designMode = u"Off";
    std::u16string m_charset;
    // The settings text of the compose-settings command: the default format of typed text.
    std::u16string m_composeSettings;
    std::u16string m_defaultCharset;
    EditorFunctionObjectPtr m_onReadyStateChange;
    EditorFunctionObjectPtr m_windowOnScroll;
    struct EventSlot {
        EditorFunctionObjectPtr object;
        int handlerId = 0;
    };
    std::map<std::u16string, EventSlot> m_documentEvents;
    bool m_offscreenBuffering = false;
    std::vector<int> m_readOnlyGuard;
    int m_scrollNotices = 0;

protected:
    int ReadCommandState(const std::u16string& name, int& member, bool refresh);
    int ReadJustify(int code, bool refresh);
    // The change is made to each selected line in turn; the records hold the line's element,
    // and with quotes also its number and its BLOCKQUOTEs.
    void ChangeSelectedLines(EditorUndoTitle title,
                             const std::function<void(std::vector<STR_HTML_BLOCK>& lines, size_t index)>& change,
                             bool withQuotes = false);
    // Takes quote levels away from the selected lines as that many calls of CleanUpBlocks with
    // mode 2 would, rewriting the lines as few times as it can.
    void UnquoteSelectedLines(int levels);
    void ChangeStyleRule(const HtmlStyleSheetPtr& sheet, bool set, const std::u16string& selector,
                         const std::u16string& property, const std::u16string& value);

    EditorBrowser* m_browser;
    HtmlHostWindow& m_host;
    std::uintptr_t m_windowHandle;
    HtmlDocumentPtr m_ownDocument;
    std::unique_ptr<HtmlEditView> m_view;
    // Function objects hold it weakly: they call nothing once the editor is gone.
    std::shared_ptr<HtmlEditor*> m_self;
};

// Opens an undo unit with its fixed title for as long as it lives; closing it sets the
// editor's modified flag. Without markup services it opens nothing.
class EditorUndoUnit {
public:
    EditorUndoUnit(HtmlEditor& editor, EditorUndoTitle title);
    ~EditorUndoUnit();
    EditorUndoUnit(const EditorUndoUnit&) = delete;
    EditorUndoUnit& operator=(const EditorUndoUnit&) = delete;
    bool IsOpen() const { return document_ != nullptr; }
    // Closes the unit now (a second close does nothing).
    void Close();

private:
    HtmlEditor& editor_;
    HtmlDocumentPtr document_;
    bool closed_ = false;
};

// A change that is no edit of the text (the switch of editability, the editor's style sheet in
// the HEAD): the undo log does not record it while this lives. Only for changes that move no
// markup pointer of the body's text.
class EditorUnrecordedChange {
public:
    explicit EditorUnrecordedChange(HtmlDocumentPtr document);
    ~EditorUnrecordedChange();
    EditorUnrecordedChange(const EditorUnrecordedChange&) = delete;
    EditorUnrecordedChange& operator=(const EditorUnrecordedChange&) = delete;

private:
    HtmlDocumentPtr document_;
};
