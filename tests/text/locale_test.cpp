// The text library gives the same results whatever locale the process runs in.
//
// The whole test program adopts the locale of its environment (LANG, LC_ALL), as the program does at
// start-up, so running it under another LANG runs every text test in that locale. The test below also
// builds German and Turkish locales with localedef when the system lacks them and checks the operations
// whose C library counterparts depend on the locale.
#include <gtest/gtest.h>

#include "text/codepage.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/split.h"
#include "text/stringhash.h"
#include "text/trim.h"

#include "support/scratch_folder.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class AdoptEnvironmentLocale : public ::testing::Environment
{
public:
    void SetUp() override { std::setlocale(LC_ALL, ""); }
};

const auto* const kAdopt = ::testing::AddGlobalTestEnvironment(new AdoptEnvironmentLocale);

// Makes the locale with localedef into folder (LOCPATH) unless the system already has it.
bool MakeLocale(const std::string& name, const std::filesystem::path& folder)
{
    if (std::setlocale(LC_ALL, name.c_str()) != nullptr)
        return true;
    const std::string source = name.substr(0, name.find('.'));
    if (!std::filesystem::exists("/usr/share/i18n/locales/" + source))
        return false;
    const pid_t child = fork();
    if (child == 0) {
        const std::string target = (folder / name).string();
        execlp("localedef", "localedef", "-i", source.c_str(), "-f", "UTF-8", target.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, name.c_str()) != nullptr;
}

// Results of the operations that locale-dependent C functions would change.
std::vector<std::u16string> Observations()
{
    std::vector<std::u16string> seen;
    auto add = [&](const std::u16string& s) { seen.push_back(s); };
    auto addBool = [&](bool b) { seen.push_back(b ? u"true" : u"false"); };
    auto addInt = [&](long long n) { seen.push_back(IntToText(static_cast<int>(n))); };

    add(NarrowToWide(ToLowerA("TITLE I \xC4\xB0"), 65001, 65001));
    add(ToLowerW(u"TITLE I \u0130 \u00C9"));
    addInt(FindNoCase(u"xIx", u"i", 0));
    addInt(FindNoCase(u"x\u0130x", u"i", 0));
    addInt(FindNoCaseA("FILE", "file"));
    addInt(CompareNoCaseA("TITLE", "title"));
    addInt(CompareNoCaseW(u"\u0131", u"I") > 0);
    addBool(StartsWithNoCase(u"\u00A0Re: x", u"re:"));
    std::u16string changed = u"istanbul \u00E7";
    ChangeCase(changed, 3);
    add(changed);
    addInt(HashStringA("TITLE", true));
    addInt(HashStringW(u"TITLE", true));
    add(DoubleToText(1234.5, 2));
    add(DoubleToText(TextToDouble(u"2.75"), 3));
    addInt(static_cast<long long>(TextToFloatA("1.5", false) * 10));
    addInt(TextToInt(u" 1.234 "));
    add(IntToText(1234567));
    add(IntToHexW(0xABCDEF));
    char buffer[] = "\xC2\xA0 x \xC2\xA0";
    add(NarrowToWide(TrimSpaceInPlaceA(buffer), 65001, 65001));
    add(NarrowToWide(WideToNarrow(u"caf\u00E9", 20127, 65001), 65001, 65001));
    std::list<std::u16string> pieces;
    addInt(SplitToListNoCase(u"aIbic", u"i", pieces, false));
    return seen;
}

} // namespace

TEST(Locale, ResultsDoNotDependOnTheProcessLocale)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const char* oldLocPath = std::getenv("LOCPATH");
    const std::string savedLocPath = oldLocPath != nullptr ? oldLocPath : "";
    const ScratchFolder folder;

    std::setlocale(LC_ALL, "C");
    const auto expected = Observations();
    int tried = 0;
    for (const std::string name : {"de_DE.UTF-8", "tr_TR.UTF-8", "C.UTF-8"}) {
        if (!MakeLocale(name, folder.Path()))
            continue;
        ++tried;
        EXPECT_EQ(Observations(), expected) << name;
    }

    std::setlocale(LC_ALL, before.c_str());
    if (oldLocPath != nullptr)
        setenv("LOCPATH", savedLocPath.c_str(), 1);
    else
        unsetenv("LOCPATH");
    if (tried == 0)
        GTEST_SKIP() << "no other locale could be made";
}
