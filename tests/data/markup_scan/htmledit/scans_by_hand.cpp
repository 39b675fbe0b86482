// A fixture of the markup scan check: lines 4 to 7 search markup by hand, line 8 writes it.
#include <string>
void ScansByHand(const std::u16string& html, size_t at, std::u16string& out) {
    const size_t gt = html.find(u'>', at);
    const bool open = html[at] == u'<';
    const int end = FindNoCase(html, u"</DIV>", 0);
    const bool closed = html.back() == u'>';
    out += u"<B>" + html + u"</B>";   // html.find(u'>') in a comment is no search
}
