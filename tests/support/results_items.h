// Result rows for tests of the results window: a message file in a scratch folder listed as an
// original or as one of its duplicates, all from one sender in "Inbox".
#pragma once

#include "engine/duplicate_actions.h"
#include "support/scratch_folder.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Writes NAME (a small message with SUBJECT and BODY) and appends its row to INPUT: a duplicate
// of ORIGINAL when DUPLICATES is negative, else the original of that many duplicates. The
// input's counters follow.
inline void AddResultsMessage(STR_RESULTS_INPUT& input, const ScratchFolder& scratch, const std::string& name,
                              const std::string& original, int duplicates, const std::u16string& subject,
                              const std::string& body = "Body")
{
    const std::string subjectLine(subject.begin(), subject.end());   // ASCII subjects only
    scratch.Write(name, "From: a@example.com\r\nSubject: " + subjectLine + "\r\n\r\n" + body + "\r\n");
    STR_FILE_ITEM item;
    item.FilePath = scratch.Text(name);
    item.OriginalFilePath = scratch.Text(original);
    item.IsDuplicate = duplicates < 0 ? 1 : 0;
    item.DuplicateCount = duplicates < 0 ? 0 : duplicates;
    item.Subject = subject;
    item.From = u"a@example.com";
    item.FolderName = u"Inbox";
    item.MessageId = 10 + static_cast<uint32_t>(input.Items.size());
    input.Items.push_back(item);
    if (duplicates < 0) {
        ++input.DuplicatesCount;
        ++input.Scan.TotalDuplicates;
    } else {
        ++input.OriginalsCount;
    }
}

// COUNT duplicates, one a day, for a list that scrolls: subjects "Message 00" on, with the dates
// in the opposite order, so that by date the last message comes first.
inline STR_RESULTS_INPUT ManyResultsRows(const ScratchFolder& scratch, int count)
{
    STR_RESULTS_INPUT input;
    for (int i = 0; i < count; ++i) {
        STR_FILE_ITEM item;
        const std::string name = "m" + std::to_string(i) + ".eml";
        scratch.Write(name, "Subject: x\r\n\r\nBody\r\n");
        item.FilePath = scratch.Text(name);
        item.OriginalFilePath = item.FilePath;
        item.IsDuplicate = 1;
        char subject[32];
        std::snprintf(subject, sizeof subject, "Message %02d", i);
        item.Subject = std::u16string(subject, subject + std::char_traits<char>::length(subject));
        item.From = u"a@example.com";
        item.FolderName = u"Inbox";
        item.SentMinutes = static_cast<int32_t>(100000 - i * 1440);
        item.SentDate = CMessageDate::Own(u"8/22/2002 10:15:33 AM");
        item.MessageId = 10 + static_cast<uint32_t>(i);
        input.Items.push_back(item);
    }
    input.DuplicatesCount = count;
    return input;
}
