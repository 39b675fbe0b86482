// Result rows for tests of the results window: a message file in a scratch folder listed as an
// original or as one of its duplicates, all from one sender in "Inbox".
#pragma once

#include "engine/duplicate_actions.h"
#include "support/scratch_folder.h"

#include <cstdint>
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
