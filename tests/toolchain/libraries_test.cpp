// Checks that each third-party library the program relies on is present and behaves as expected.
#include <gtest/gtest.h>

#include "support/scratch_folder.h"

#include <curl/curl.h>
#include <gumbo.h>
#include <libesedb.h>
#include <pugixml.hpp>
#include <unicode/ucnv.h>
#include <xxhash.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

} // namespace

TEST(Toolchain, IcuConvertsWindows1252ToUtf16)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("windows-1252", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    // The bytes 0x80, 0x93 and 0x94 map to code points other than their own value, as the expected
    // text shows. sizeof minus one leaves out the literal's terminating zero.
    const char bytes[] = "caf\xE9 \x80 \x93x\x94";
    // The 10 input bytes give one unit each, well inside 32.
    UChar out[32] = {};
    int32_t n = ucnv_toUChars(conv, out, 32, bytes, static_cast<int32_t>(sizeof(bytes) - 1), &status);
    // The converter is closed before the status assert so that a failing assert does not leave it
    // open.
    ucnv_close(conv);
    ASSERT_TRUE(U_SUCCESS(status));
    // n is the number of units written, so no trailing zeros enter the string.
    std::u16string got(reinterpret_cast<const char16_t*>(out), static_cast<size_t>(n));
    EXPECT_EQ(got, u"caf\u00E9 \u20AC \u201Cx\u201D");
}

TEST(Toolchain, PugixmlKeepsAttributeOrder)
{
    pugi::xml_document doc;
    // The attributes are out of alphabetical order and include an entity. pugixml must keep source
    // order, decode "&amp;" on reading and escape it again on printing. format_raw adds no
    // indentation or line end, so the printed text equals the input.
    ASSERT_TRUE(doc.load_string("<item b=\"2\" a=\"1\" c=\"&amp;\"/>"));
    auto item = doc.child("item");
    ASSERT_TRUE(item);
    EXPECT_STREQ(item.first_attribute().name(), "b");
    EXPECT_STREQ(item.attribute("c").value(), "&");
    std::ostringstream out;
    item.print(out, "", pugi::format_raw);
    EXPECT_EQ(out.str(), "<item b=\"2\" a=\"1\" c=\"&amp;\"/>");
}

TEST(Toolchain, LibesedbReportsVersionAndRejectsNonEse)
{
    ASSERT_NE(libesedb_get_version(), nullptr);
    EXPECT_GT(std::string(libesedb_get_version()).size(), 0u);

    const ScratchFolder folder;
    // 8192 bytes of 'x' carry no ESE signature, so the check returns 0 and opening returns -1.
    const std::string path = folder.Write("not-ese.edb", std::string(8192, 'x'));
    libesedb_error_t* error = nullptr;
    int result = libesedb_check_file_signature(path.c_str(), &error);
    if (error) libesedb_error_free(&error);
    EXPECT_EQ(result, 0);

    libesedb_file_t* file = nullptr;
    // Initialisation reports success as 1.
    ASSERT_EQ(libesedb_file_initialize(&file, &error), 1);
    EXPECT_EQ(libesedb_file_open(file, path.c_str(), LIBESEDB_OPEN_READ, &error), -1);
    if (error) libesedb_error_free(&error);
    libesedb_file_free(&file, nullptr);
}

namespace {
// Searches depth first in document order and returns the first element with the tag. Non-element
// nodes such as text end their branch, and a missing tag gives null.
const GumboNode* FindTag(const GumboNode* node, GumboTag tag)
{
    if (node->type != GUMBO_NODE_ELEMENT) return nullptr;
    if (node->v.element.tag == tag) return node;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        if (auto found = FindTag(static_cast<const GumboNode*>(children.data[i]), tag)) return found;
    }
    return nullptr;
}
} // namespace

TEST(Toolchain, GumboParsesFragmentAndFindsElement)
{
    const char html[] = "<p>Hello <img src=\"cid:part1\" alt=x> world</p>";
    // Gumbo builds a whole document around the fragment, so the search starts at output->root. The
    // output is freed with the default options it was parsed with.
    GumboOutput* output = gumbo_parse(html);
    ASSERT_NE(output, nullptr);
    const GumboNode* img = FindTag(output->root, GUMBO_TAG_IMG);
    ASSERT_NE(img, nullptr);
    GumboAttribute* src = gumbo_get_attribute(&img->v.element.attributes, "src");
    ASSERT_NE(src, nullptr);
    EXPECT_STREQ(src->value, "cid:part1");
    gumbo_destroy_output(&kGumboDefaultOptions, output);
}

TEST(Toolchain, Xxh3_128KnownValues)
{
    // Published test vectors of XXH3-128 with seed 0.
    XXH128_hash_t empty = XXH3_128bits("", 0);
    EXPECT_EQ(empty.high64, 0x99aa06d3014798d8ULL);
    EXPECT_EQ(empty.low64, 0x6001c324468d497fULL);
}

namespace {
// Curl write callback: appends size * count bytes to the std::string passed as CURLOPT_WRITEDATA.
// It returns that same count, because curl stops the transfer when the returned count differs.
size_t CollectBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}
} // namespace

TEST(Toolchain, LibcurlDownloadsFileUrl)
{
    const ScratchFolder folder;
    const std::string path = folder.Write("release.xml", "<XML_DIZ_INFO/>");
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    std::string body;
    std::string url = "file://" + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(curl);
    // The handle is cleaned up before the checks, so it is released whatever they find.
    curl_easy_cleanup(curl);
    EXPECT_EQ(rc, CURLE_OK);
    EXPECT_EQ(body, "<XML_DIZ_INFO/>");
}
