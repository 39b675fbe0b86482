// Handing a command line to the mail client or its importer: the window message record, the
// hand-over modes and command switches, and the transport (window message, pipe, activation,
// error box) behind an interface that tests replace.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// 0 named pipe, 2 always start the executable, any other value a window message.
enum ClientHandOverMode : int32_t { kHandOverPipe = 0, kHandOverMessage = 1, kHandOverStart = 2 };

// The command kinds that have a switch.
enum MailCommandKind : int32_t {
    kMailCommandReply = 3,
    kMailCommandReplyAll = 4,
    kMailCommandForward = 5,
    kMailCommandRedirect = 6,
    kMailCommandSendAgain = 7,
    kMailCommandImport = 19,
};

// The window message's payload: a 16-bit field (0) and the command line in UTF-8 with its NUL.
struct STR_CLIENT_COMMAND {
    static constexpr size_t kTextBytes = 1024;
    static constexpr size_t kSize = 2 + kTextBytes;

    uint16_t field = 0;
    std::array<char, kTextBytes> text{};

    STR_CLIENT_COMMAND() = default;
    // The line's UTF-8, cut at a character boundary to at most 1023 bytes.
    void SetText(const std::u16string& line);
    // The 1026 bytes as sent: the field little-endian, then the text field.
    std::string Bytes() const;
};

class IClientHandOver {
public:
    virtual ~IClientHandOver() = default;
    // Sends the payload as the window's copy-data message (identifier 0); false when nobody
    // took it.
    virtual bool SendCopyData(const std::u16string& windowClass, uintptr_t window, uintptr_t owner,
                              const std::string& payload) = 0;
    // Writes the text (UTF-8 with its NUL) to the pipe, waiting a limited time for the reader.
    virtual bool SendToPipe(const std::u16string& pipeName, const std::u16string& text) = 0;
    // Restores and raises the window, and gives it the focus when asked.
    virtual void Activate(uintptr_t window, bool focus) = 0;
    // The error message box (one OK button); the real hand-over, without windows of its own,
    // hands it to the error sink the application set, else writes "caption: text" to the
    // standard error stream (a tool's terminal or the session's log).
    virtual void ShowError(const std::u16string& text, const std::u16string& caption) = 0;
};

// Where the real hand-over's errors go: the application's own message box (and its error log).
// Called on the thread that hands over. Returns the sink set before; an empty one restores the
// standard error stream.
using ClientErrorSink = std::function<void(const std::u16string& text, const std::u16string& caption)>;
ClientErrorSink SetClientErrorSink(ClientErrorSink sink);

// The hand-over of this process: the real one unless a test installed another.
IClientHandOver& GetClientHandOver();
// Installs a hand-over (tests); null restores the real one. Returns the previous override.
std::shared_ptr<IClientHandOver> SetClientHandOver(std::shared_ptr<IClientHandOver> handOver);
