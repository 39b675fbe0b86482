// The engine's helpers over hostile markup (the document layer's fuzz seeds): every rule group
// of the normaliser, the style inheritance, the cascade and the markup text functions run on
// each element without a crash, also on elements that an earlier rewrite took out of the tree.
#include "htmledit/ancestry_styles.h"
#include "htmledit/block_normaliser.h"
#include "htmledit/font_info.h"
#include "htmledit/markup_text.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_computed_style.h"
#include "text/codepage.h"
#include "text/nocase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Caps the elements visited per rule group, so a large seed stays quick; elements past the 48th
// are reached only by StripFontPropertyInside and the attribute check below.
constexpr size_t kElementsPerFile = 48;

// Reads the whole file as bytes and decodes it as UTF-8; a failed decode is recorded as a test
// failure, but the text is still returned and the run goes on with it.
std::u16string ReadSeed(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::u16string text;
    EXPECT_TRUE(DecodeCodePage(kCodePageUtf8, bytes.str(), text));
    return text;
}

} // namespace

TEST(HostileMarkup, HelpersRunOnEveryElementOfTheFuzzSeeds)
{
    // The seeds lie two directories above the test data directory; the assertion stops the test if
    // that folder is missing, instead of looping over nothing.
    const std::filesystem::path seeds = std::filesystem::path(PRVX_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "html";
    ASSERT_TRUE(std::filesystem::is_directory(seeds));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::u16string html = ReadSeed(entry.path());
        ++files;
        // Every rule group parses its own fresh document, so no group sees another group's
        // rewrites; markup the parser rejects is skipped for that group only.
        for (const int group : {2, 3, 12, 17}) {
            HtmlDocumentPtr document = HtmlDocument::Create();
            if (!document->Write(html))
                continue;
            const HtmlElementCollection all = document->All();
            for (size_t i = 0; i < all.Length() && i < kElementsPerFile; ++i) {
                const HtmlElementPtr& element = all.Item(i);
                // Only the group 2 pass also runs the ancestry, style, empty-DIV and blockquote
                // helpers, each on the element before the normaliser touches it.
                if (group == 2) {
                    std::vector<STR_HTML_ELEMENT> ancestry;
                    CollectElementAncestry(element, ancestry);
                    std::u16string style = u"display: inline";
                    // Only completion is checked, not the inherited style text; the ancestry list
                    // is released straight after, before the next helper runs.
                    InheritAncestorStyles(ancestry, HtmlTagDiv, element, style);
                    ReleaseElementList(ancestry);
                    (void)ComputedStyleValue(element, u"font-weight");
                    FillEmptyDiv(element, 1);
                    std::u16string peeled;
                    std::vector<std::u16string> tags;
                    PeelBlockquotes(element, peeled, tags);
                }
                // Any normaliser result above 1 fails the test; every lower value passes.
                EXPECT_LE(NormalizeElementForEditing(element, group), 1);
            }
            // Runs once per group after the element loop, so it meets the body exactly as all of
            // that group's rewrites left it.
            StripFontPropertyInside(document->Body(), 2);
            // Disarmed content keeps no event handler.
            for (const HtmlElementPtr& element : document->All()) {
                std::u16string original;
                // Only elements the group 2 pass marked with OriginalTag are checked; names are
                // lower-cased first, so "ONCLICK" counts as a handler too.
                if (group == 2 && element->GetAttribute(u"OriginalTag", original)) {
                    for (const HtmlAttribute& attribute : element->Attributes())
                        EXPECT_NE(ToLowerW(attribute.name).rfind(u"on", 0), 0u);
                }
            }
        }
        // The text functions work on the raw markup, not a parsed tree, and run once per seed
        // rather than per group; only the absence of a crash is tested.
        std::u16string text = html;
        RemoveElementsByTag(text, u"DIV");
        std::vector<std::u16string> tags;
        RemoveTagsCollectStartTags(text, u"B", tags);
        (void)CountTagOccurrences(html, u"P");
        (void)LooksLikeHtmlText(html, true);
        (void)StripOuterTagRepeatedly(html, u"DIV");
    }
    // More than ten seeds must have been read, so an emptied corpus folder fails the test instead
    // of passing it.
    EXPECT_GT(files, 10u);
}
