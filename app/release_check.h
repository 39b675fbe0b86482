// The release check: the program's version compared with the release description that its
// maker publishes, on demand ("Check for Updates...") or once after start-up. The download runs
// on a worker thread with time limits, so the windows never wait for the server; the answer
// is told on the thread that asked.
#pragma once

#include "engine/info_box.h"

#include <QObject>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

// The release description (XML) and the page from which a newer release is downloaded.
inline constexpr char16_t kReleaseDescriptionAddress[] = u"https://parvex.example/release/PRVX.xml";
inline constexpr char16_t kReleaseDownloadAddress[] = u"https://parvex.example/download/";
// The update icon of the release-check boxes.
inline constexpr uint32_t kUpdateIconId = 279;
// The most of a newer release's version and change text that its box shows, in UTF-16 units.
inline constexpr size_t kMaxReleaseDetails = 32768;

// What a check found: CheckForNewVersion's result (-1 no information, 0 current, 1 newer) and
// the published version and change text.
struct STR_RELEASE_CHECK {
    int16_t Result = -1;
    std::u16string NewestVersion;
    std::u16string ChangeText;
};

// The box that tells the user what the check found; nothing when a check at start-up found no
// newer release. A newer release gets the two buttons "&Download" and "&Cancel".
std::optional<STR_INFO_BOX> ReleaseCheckBox(const STR_RELEASE_CHECK& check, bool manual,
                                            const std::u16string& ownVersion, const std::u16string& productName);

class CReleaseCheck final : public QObject {
    Q_OBJECT

public:
    explicit CReleaseCheck(QObject* parent = nullptr);
    // Gives up a running download and waits for its thread (about a second at most).
    ~CReleaseCheck() override;
    Q_DISABLE_COPY_MOVE(CReleaseCheck)

    // Starts a check unless one runs. A manual check asked for while one runs makes that one
    // tell its answer as a manual check does. The answer comes later, on this object's thread.
    void CheckForUpdates(bool manual);
    bool IsRunning() const { return m_bRunning; }

    std::u16string m_strDescriptionAddress = kReleaseDescriptionAddress;
    std::u16string m_strDownloadAddress = kReleaseDownloadAddress;
    long m_nTimeoutSeconds = 20;

signals:
    // The check has ended and its box (if any) has been answered.
    void Finished();

private:
    void OnChecked(const STR_RELEASE_CHECK& check);
    void JoinWorker();

    bool m_bRunning = false;
    bool m_bManual = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
};
