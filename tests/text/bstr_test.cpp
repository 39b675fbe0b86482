// The BSTR stand-in and its conversions.
#include <gtest/gtest.h>

#include "text/bstr.h"

using namespace std::string_literals;

TEST(Bstr, AllocationKeepsLengthAndNuls)
{
    // The given length is kept, embedded NUL included, so the count is 3 and a NUL still follows
    // the last unit.
    BSTR b = SysAllocStringLen(u"a\0b", 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(BstrToCString(b), u"a"); // up to the first NUL
    SysFreeString(b);
    // Null counts as empty for length and freeing, and allocating from null gives null.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Bstr, ToTextAndBack)
{
    EXPECT_EQ(BstrToCString(nullptr), u"");
    BSTR empty = SysAllocString(u"");
    EXPECT_EQ(BstrToCString(empty), u"");
    SysFreeString(empty);

    BSTR made = nullptr;
    // The call returns the pointer it stores in made, and copies only up to the first NUL: 5 units
    // in, 3 out.
    EXPECT_EQ(CStringToBstr(u"x\u00E9y\0z"s, made), made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(SysStringLen(made), 3u);
    std::u16string text = u"old";
    // The old contents of text are replaced, and a null source yields an empty text.
    BstrToCStringRelease(made, text);
    EXPECT_EQ(text, u"x\u00E9y");
    BstrToCStringRelease(nullptr, text);
    EXPECT_EQ(text, u"");
}

TEST(Bstr, CopyReportsBadPointerAndFailedAllocation)
{
    EXPECT_EQ(CopyCStringToBstr(u"abc", nullptr), static_cast<HRESULT>(0x80070057u));

    BSTR out = nullptr;
    EXPECT_EQ(CopyCStringToBstr(u"abc", &out), S_OK);
    EXPECT_EQ(BstrToCString(out), u"abc");
    SysFreeString(out);

    SetBstrAllocationFailsForTesting(true);
    // out starts non-null so the test sees the failure set it to null. The switch is turned off
    // afterwards so later tests allocate normally.
    out = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(CopyCStringToBstr(u"abc", &out), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
    SetBstrAllocationFailsForTesting(false);
}
