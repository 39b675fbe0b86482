#include "app/feedback_mail.h"

#include "engine/key_state.h"
#include "engine/prvx_app.h"
#include "engine/program_launcher.h"
#include "engine/scan_history.h"
#include "platform/programversion.h"
#include "system/gui/clipboard.h"
#include "system/mailsend.h"
#include "system/text_files.h"
#include "text/shown_text.h"
#include "text/codepage.h"

#include <system_error>
#include <thread>

namespace {

constexpr char16_t kCrLf[] = u"\r\n";

std::u16string ProductName()
{
    return theApp.m_Settings.m_productName.empty() ? std::u16string(kProgramProductName)
                                                    : theApp.m_Settings.m_productName;
}

std::u16string ProgramVersion()
{
    return theApp.m_Settings.m_productVersion.empty() ? std::u16string(kProgramVersionText)
                                                       : theApp.m_Settings.m_productVersion;
}

} // namespace

std::u16string FeedbackSubject(FeedbackKind kind, const std::u16string& productName, const std::u16string& version)
{
    std::u16string word;
    switch (kind) {
    case FeedbackKind::NewIdeas:
        word = u"New Ideas [";
        break;
    case FeedbackKind::BugReport:
        word = u"Bug Report [";
        break;
    case FeedbackKind::Testimonial:
        word = u"Testimonial [";
        break;
    }
    return word + productName + u"/" + version + u"]";
}

std::u16string FeedbackBody(FeedbackKind kind, const std::u16string& report)
{
    if (kind != FeedbackKind::BugReport)
        return kCrLf;
    return u"Please describe the problem:\r\n\r\n\r\n"
           u"Can you consistently duplicate the problem? If so, please list the exact steps to reproduce the "
           u"problem:\r\n\r\n\r\n" +
           report;
}

std::u16string FeedbackMailText(const std::u16string& subject, const std::u16string& recipient,
                                const std::u16string& body)
{
    std::u16string text;
    text += u"From: \r\n";
    text += u"Subject: " + subject + kCrLf;
    text += u"To: " + recipient + kCrLf;
    // The body is UTF-8 (a report holds folder paths, and times with a narrow no-break space): a
    // mail program that is not told so reads it as ASCII or its own default and garbles it.
    text += u"Content-Type: text/plain; charset=utf-8\r\n";
    text += u"MIME-Version: 1.0\r\n";
    text += u"Date: \r\n";
    text += u"X-Unsent: 1\r\n";
    text += kCrLf;
    // Every line of the message ends with CR LF, also those of a report that brought a lone LF
    // or CR along (from the error log, say).
    for (size_t i = 0; i < body.size(); ++i) {
        const char16_t c = body[i];
        if (c == u'\r' && i + 1 < body.size() && body[i + 1] == u'\n') {
            text += kCrLf;
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            text += kCrLf;
        } else {
            text += c;
        }
    }
    return text;
}

void SendFeedbackMail(const std::u16string& subject, const std::u16string& recipient, const std::u16string& body)
{
    if (IsShiftKeyDown()) {
        // The compose window may take a while to come up; the windows do not wait for it.
        try {
            std::thread([recipient, subject, body] {
                SendMailByMapi(kSupportName, recipient, subject, body);
            }).detach();
        } catch (const std::system_error&) {
        }
        return;
    }
    const std::u16string path = theApp.m_strDataFolder + kFeedbackFileName;
    // A mail that cannot be made whole (its text not converted) is not written as an empty one.
    std::string bytes;
    if (theApp.m_strDataFolder.empty() ||
        !EncodeCodePage(kCodePageUtf8, FeedbackMailText(subject, recipient, body), bytes) ||
        !ReplaceFileBytes(path, bytes)) {
        // Nothing is opened (an older mail there would be the wrong one), and the user is told why.
        STR_INFO_BOX box;
        box.Text = u"The feedback mail could not be written, so no mail was opened.\r\n\r\nThe program could not "
                   u"write the file below (the folder may be read-only or full, or the name taken by a folder):";
        box.Details = theApp.m_strDataFolder.empty() ? std::u16string(u"(the program has no data folder)") : ShownText(path);
        box.Caption = theApp.m_Settings.m_productName;
        box.Icon1 = kProgramIconId;
        theApp.ShowInfoBox(box);
        return;
    }
    // Without a program for mail files the user learns where the prepared mail is, in the
    // program's own box, instead of nothing happening.
    theApp.ShellOpenFile(path, [path] {
        STR_INFO_BOX box;
        box.Text = u"The feedback mail could not be opened.\r\n\r\nNo program opens mail files here; the "
                   u"mail is ready to send in:";
        box.Details = ShownText(path);
        box.Caption = theApp.m_Settings.m_productName;
        box.Icon1 = kProgramIconId;
        theApp.ShowInfoBox(box);
    });
}

std::u16string BuildBugReportText()
{
    STR_REPORT_FACTS facts;
    GatherReportFacts(facts, theApp.m_Settings);
    facts.FiltersMatchAll = theApp.m_bFiltersMatchAll;
    facts.FiltersSuspended = theApp.m_bFiltersSuspended;
    facts.ClientVersion = theApp.m_strClientVersion;
    facts.StoreFolder = theApp.m_strStoreFolder;
    facts.OsCaption = theApp.m_OsInfo.caption;
    facts.OsVersion = theApp.m_OsInfo.version;
    facts.Windows64 = theApp.m_bWindows64;
    facts.ShiftDown = IsShiftKeyDown();
    facts.ErrorsFile = theApp.m_strErrorsFile;
    std::u16string report;
    ::BuildScanHistoryReport(report, theApp.m_ScanHistory, facts);
    return report;
}

void SendFeedback(FeedbackKind kind)
{
    std::u16string body;
    if (kind == FeedbackKind::BugReport) {
        const std::u16string report = BuildBugReportText();
        if (IsShiftKeyDown()) {
            CopyTextToClipboard(report);
            return;
        }
        body = FeedbackBody(kind, report);
    } else {
        body = FeedbackBody(kind, {});
    }
    SendFeedbackMail(FeedbackSubject(kind, ProductName(), ProgramVersion()), kSupportAddress, body);
}
