// Messages written as bytes and keyed in pairs: copies must give the same key, fingerprints and
// digest; messages that differ must give another key and another digest.
#pragma once

#include "engine/comparison_key.h"

#include "engine_temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

struct PairCase {
    const char* what;
    std::function<void(STR_KEY_SETTINGS&)> setup;
    std::string first;
    std::string second;
    bool copies;
    const char16_t* firstPlain; // the first message's plain text, when the row checks it
};

inline bool SameKey(const STR_FILE_ITEM& a, const STR_FILE_ITEM& b)
{
    return a.ComparisonKey == b.ComparisonKey && a.HeadersFingerprint == b.HeadersFingerprint &&
           a.AttachmentsFingerprint == b.AttachmentsFingerprint && a.TextFingerprint == b.TextFingerprint &&
           a.KeyDigest == b.KeyDigest;
}

struct Keyed {
    bool ok = false;
    KeyStatus status = KeyOk;
    STR_FILE_ITEM item;
    std::string headers;
    std::u16string plain;
    std::u16string error;
};

class KeyPairTest : public EngineTempFolder {
protected:
    Keyed Key(const STR_KEY_SETTINGS& settings, const std::string& bytes)
    {
        const std::string name = "m" + std::to_string(m_count++) + ".eml";
        std::ofstream(m_scratch.Path() + "/" + name, std::ios::binary) << bytes;
        Keyed keyed;
        keyed.item.FilePath = m_scratch.Text(name);
        keyed.item.FolderId = 1;
        const STR_KEY_RESULT result = BuildComparisonKey(settings, keyed.item, &keyed.headers, &keyed.plain);
        keyed.ok = static_cast<bool>(result);
        keyed.status = result.Status;
        keyed.error = result.Description;
        return keyed;
    }

    STR_KEY_SETTINGS Defaults() const
    {
        STR_KEY_SETTINGS settings;
        settings.m_strTempFolder = m_scratch.Text("parts");
        return settings;
    }

    // Each pair keyed under its settings: copies give the same key, fingerprints and digest;
    // others another key and another digest. And the first one's plain text, where given.
    template <std::size_t Count>
    void CheckPairs(const PairCase (&cases)[Count])
    {
        for (const PairCase& test : cases)
        {
            SCOPED_TRACE(test.what);
            STR_KEY_SETTINGS settings = Defaults();
            test.setup(settings);
            const Keyed first = Key(settings, test.first);
            const Keyed second = Key(settings, test.second);
            EXPECT_TRUE(first.ok) << std::string(first.error.begin(), first.error.end());
            EXPECT_TRUE(second.ok) << std::string(second.error.begin(), second.error.end());
            if (!first.ok || !second.ok)
                continue;
            if (test.copies)
            {
                EXPECT_TRUE(SameKey(first.item, second.item));
            }
            else
            {
                EXPECT_NE(first.item.ComparisonKey, second.item.ComparisonKey);
                EXPECT_NE(first.item.KeyDigest, second.item.KeyDigest);
            }
            if (test.firstPlain != nullptr)
            {
                EXPECT_EQ(first.plain, test.firstPlain);
            }
        }
    }

    int m_count = 0;
};
