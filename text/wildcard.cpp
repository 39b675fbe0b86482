// Matching a text against a wildcard pattern.
#include "text/wildcard.h"

bool WildcardMatch(const char16_t* pattern, const char16_t* text)
{
    if (pattern == nullptr || text == nullptr)
        return false;
    while (*text != 0 && *pattern != u'*') {
        if (*pattern != *text && *pattern != u'?')
            return false;
        ++pattern;
        ++text;
    }
    // After the first asterisk: on a mismatch, retry the pattern after the last asterisk one text
    // character further on.
    const char16_t* resumePattern = nullptr;
    const char16_t* resumeText = nullptr;
    while (*text != 0) {
        if (*pattern == u'*') {
            if (*++pattern == 0)
                return true;
            resumePattern = pattern;
            resumeText = text + 1;
        } else if (*pattern == *text || *pattern == u'?') {
            ++pattern;
            ++text;
        } else {
            pattern = resumePattern;
            text = resumeText++;
        }
    }
    while (*pattern == u'*')
        ++pattern;
    return *pattern == 0;
}
