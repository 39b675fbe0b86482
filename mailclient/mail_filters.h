// The records of the mail client's filter rules: a rule with its main and additional criteria,
// the switches of its actions and the texts that describe it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a criterion looks at. The name a criterion holds (and the rules file stores) is its
// kind's name; kind 32 is a header of the name the criterion holds.
enum MailCriterionKind : int32_t {
    kCriterionFrom = 0,
    kCriterionReplyTo = 1,
    kCriterionSubject = 2,
    kCriterionTo = 3,
    kCriterionCc = 4,
    kCriterionBcc = 5,
    kCriterionAnyRecipient = 6,
    kCriterionWho = 7,
    kCriterionAnySummaryField = 8,
    kCriterionAnyHeader = 9,
    kCriterionBody = 10,
    kCriterionAttachedFileName = 11,
    kCriterionAttachedFileExtension = 12,
    kCriterionAttachedFileSize = 13,
    kCriterionAttachmentCount = 14,
    kCriterionInlinedImageName = 15,
    kCriterionInlinedImageExtension = 16,
    kCriterionInlinedImageCount = 17,
    kCriterionOnlineImageUrl = 18,
    kCriterionPersonality = 19,
    kCriterionLabel = 20,
    kCriterionMailboxName = 21,
    kCriterionDate = 22,
    kCriterionAgeHours = 23,
    kCriterionAgeDays = 24,
    kCriterionAgeMonths = 25,
    kCriterionAgeCategory = 26,
    kCriterionStatus = 27,
    kCriterionPriority = 28,
    kCriterionJunkScore = 29,
    kCriterionSize = 30,
    kCriterionAnywhere = 31,
    kCriterionHeader = 32,
};

struct STR_MAIL_CRITERION {
    std::u16string name;
    int32_t kind = kCriterionHeader; // set from the name by every reader
    int32_t conjunction = 0;         // condition code
    int32_t matchCase = 0;
    std::u16string text;
    uint16_t date = 0; // days since 1 January 1970
    int32_t hours = 0;
    uint16_t days = 0;
    uint16_t months = 0;
    uint16_t junkScore = 0;
    uint16_t sizeKB = 0;
    uint16_t attachedFileSizeKB = 0;
    uint16_t attachmentCount = 0;
    uint16_t inlinedImageCount = 0;
    int32_t status = 0;
    int32_t priority = 2;    // X-Priority minus 1: Normal
    int32_t ageCategory = 1; // Contemporary
    std::u16string description;
};

// One rule. Switches are 1 when on; a personality or stationery of -1 means none.
struct STR_MAIL_FILTER {
    int32_t incoming = 1;
    int32_t manual = 0;
    int32_t outgoing = 0;
    STR_MAIL_CRITERION mainCriterion;
    std::vector<STR_MAIL_CRITERION> additionalCriteria;
    int32_t matchAll = 0;
    int32_t showAlert = 0;
    int16_t notificationStyle = 0; // 2 toast, 1 strip, 0 none
    int32_t playSound = 0;
    std::u16string soundFile;
    int32_t speakSender = 0;
    int32_t speakSubject = 0;
    std::u16string voiceTokenId;
    int32_t copy = 0;
    std::u16string copyDestination;
    int32_t move = 0;
    std::u16string moveDestination;
    int32_t setJunkScore = 0;
    int32_t junkScore = 0;
    int32_t setStatus = 0;
    int32_t status = 0;
    int32_t setPriority = 0;
    int32_t priority = 0;
    int32_t setLabel = 0;
    int32_t label = 0;
    int32_t setSubject = 0;
    std::u16string subject;
    int32_t setPersonality = 0;
    int32_t personality = 0;
    int32_t reply = 0;
    int16_t replyPersonality = -1;
    int32_t replyStationery = -1;
    int32_t forward = 0;
    int16_t forwardPersonality = -1;
    int32_t forwardStationery = -1;
    std::u16string forwardRecipients;
    int32_t redirect = 0;
    int16_t redirectPersonality = -1;
    int32_t redirectStationery = -1;
    std::u16string redirectRecipients;
    int32_t setServerStatus = 0;
    int32_t serverStatus = 0;
    int32_t openMailbox = 0;
    int32_t openMessage = 0;
    int32_t logEvent = 0;
    int32_t addToReport = 0;
    int32_t notifyAsUsual = 0;
    int32_t notifyApplication = 0;
    std::u16string applicationNotifier;
    std::u16string notificationParameters;
    int32_t skipRest = 0;
    uint32_t id = 0; // unique within a rules list
    std::u16string description;
    std::u16string actionSummary;
    int32_t actionCount = 0;
    int32_t manualOrdinal = 0;
};

// Days times 86400.
int32_t DaysToSeconds(uint16_t days);
