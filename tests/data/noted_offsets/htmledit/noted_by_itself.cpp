// Shapes the noted-offsets check finds (lines 8 to 11) and passes over (12 on).
void Example(HtmlEditor& editor, HtmlTextRange& range)
{
    int start = 0, end = 0;
    const long kToDocumentEdge = 1L << 40;
    const TextOffsets noted = editor.NoteOffsets(&range);
    // GetRangeOffsets(start, end, nullptr) in a comment is no call.
    editor.GetRangeOffsets(start, end, &range);
    editor.SelectCharacterRange(start, end, nullptr, false);
    range.MoveStart(HtmlTextUnit::Character, -kToDocumentEdge);
    range.Move(HtmlTextUnit::Character, LONG_MAX);
    editor.SelectOffsets(noted);
    range.Move(HtmlTextUnit::Character, 1);
}
