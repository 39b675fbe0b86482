// The three mails of "Send Feedback" (a suggestion, a bug report, a testimonial) to the
// program's support address. The program sends no mail itself: it writes the prepared message
// as "Feedback.eml" in the data folder and lets the desktop's program for message files open
// it, or with Shift held hands it to the mail program's compose window; there the user reviews
// and sends it. "Report a Bug" with Shift held puts the report on the clipboard instead.
#pragma once

#include <string>

inline constexpr char16_t kSupportAddress[] = u"support@parvex.example";
inline constexpr char16_t kSupportName[] = u"Parvex Support";
inline constexpr char16_t kFeedbackFileName[] = u"Feedback.eml";

enum class FeedbackKind { NewIdeas, BugReport, Testimonial };

// "New Ideas [", "Bug Report [" or "Testimonial [", then product "/" version "]".
std::u16string FeedbackSubject(FeedbackKind kind, const std::u16string& productName, const std::u16string& version);
// A suggestion's and a testimonial's body is one line end; a bug report's asks for the
// problem and the steps, then carries the report text.
std::u16string FeedbackBody(FeedbackKind kind, const std::u16string& report);
// The text of "Feedback.eml": the header lines (empty From and Date, "X-Unsent: 1"), an empty
// line and the body as it is; every header line ends with CR LF.
std::u16string FeedbackMailText(const std::u16string& subject, const std::u16string& recipient,
                                const std::u16string& body);

// Prepares and opens one mail. With Shift held: the mail program's compose window (nothing is
// written). Otherwise "Feedback.eml" in the data folder is replaced whole, then opened; when it
// cannot be written nothing is opened (an older file there belongs to another mail).
void SendFeedbackMail(const std::u16string& subject, const std::u16string& recipient, const std::u16string& body);

// The bug report's text: the scan history, the filters, program and system information and
// the error log (named only, with Shift held).
std::u16string BuildBugReportText();

// "Suggest New Feature", "Report a Bug", "Write the Testimonial".
void SendFeedback(FeedbackKind kind);
