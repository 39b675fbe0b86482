#include "app/release_check.h"

#include "engine/prvx_app.h"
#include "platform/programversion.h"
#include "system/releasecheck.h"

#include <QMetaObject>

#include <system_error>

namespace {

std::u16string FirstThree(const std::u16string& text)
{
    return text.substr(0, 3);
}

// The text cut to its first kMaxReleaseDetails units (not inside a surrogate pair) and "…": a
// published description is a page or two, and a box laid out around megabytes of a broken or
// hostile reply would hold the windows for minutes.
std::u16string WithinReleaseDetailsLimit(std::u16string text)
{
    if (text.size() <= kMaxReleaseDetails)
        return text;
    size_t end = kMaxReleaseDetails;
    if (text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)
        --end;
    text.resize(end);
    return text + u"\u2026";
}

} // namespace

std::optional<STR_INFO_BOX> ReleaseCheckBox(const STR_RELEASE_CHECK& check, bool manual,
                                            const std::u16string& ownVersion, const std::u16string& productName)
{
    STR_INFO_BOX box;
    box.Caption = productName;
    if (check.Result == -1) {
        if (!manual)
            return std::nullopt;
        box.Text = u"There is no information available regarding the new release.\r\n\r\n"
                   u"Please check again at some other time.";
        box.Icon1 = kUpdateIconId;
        return box;
    }
    if (check.Result != 0) {
        box.Text = u"New release is available now!";
        box.Details =
            WithinReleaseDetailsLimit(u"New Features (Version " + check.NewestVersion + u"):\r\n\r\n" + check.ChangeText);
        box.Button1 = u"&Download";
        box.Button2 = u"&Cancel";
        box.Icon1 = kProgramIconId;
        box.Kind = 1;
        return box;
    }
    if (!manual)
        return std::nullopt;
    box.Text = u"There are no new updates available.\r\n\r\nYou have build: " + FirstThree(ownVersion) +
               u"\r\nLatest build: " + FirstThree(check.NewestVersion) + u"\r\n\r\nYou have the latest build of " +
               productName + u".";
    box.Icon1 = kUpdateIconId;
    return box;
}

CReleaseCheck::CReleaseCheck(QObject* parent) : QObject(parent) {}

CReleaseCheck::~CReleaseCheck()
{
    m_cancel = true;
    JoinWorker();
}

void CReleaseCheck::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CReleaseCheck::CheckForUpdates(bool manual)
{
    if (m_bRunning) {
        m_bManual = m_bManual || manual;
        return;
    }
    JoinWorker(); // the previous worker has handed over its answer and ends
    m_bRunning = true;
    m_bManual = manual;
    m_cancel = false;
    const std::u16string address = m_strDescriptionAddress;
    const std::u16string ownVersion = theApp.m_Settings.m_productVersion.empty()
                                          ? std::u16string(kProgramVersionText)
                                          : theApp.m_Settings.m_productVersion;
    const long timeout = m_nTimeoutSeconds;
    try {
        m_worker = std::thread([this, address, ownVersion, timeout] {
            STR_RELEASE_CHECK check;
            check.Result = CheckForNewVersion(address, ownVersion, check.NewestVersion, check.ChangeText, timeout,
                                              &m_cancel);
            // Queued to this object's thread; dropped when the object is gone by then.
            QMetaObject::invokeMethod(this, [this, check] { OnChecked(check); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        OnChecked(STR_RELEASE_CHECK{});
    }
}

void CReleaseCheck::OnChecked(const STR_RELEASE_CHECK& check)
{
    const std::u16string ownVersion = theApp.m_Settings.m_productVersion.empty()
                                          ? std::u16string(kProgramVersionText)
                                          : theApp.m_Settings.m_productVersion;
    const std::u16string product = theApp.m_Settings.m_productName.empty() ? std::u16string(kProgramProductName)
                                                                             : theApp.m_Settings.m_productName;
    // Still running while the box is up: a further check waits for the user's answer.
    if (const std::optional<STR_INFO_BOX> box = ReleaseCheckBox(check, m_bManual, ownVersion, product)) {
        if (theApp.ShowInfoBox(*box) == 1 && box->Kind == 1)
            theApp.OpenUrl(m_strDownloadAddress);
    }
    m_bRunning = false;
    m_bManual = false;
    emit Finished();
}
