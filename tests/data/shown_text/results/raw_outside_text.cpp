// A fixture for the shown-text check: lines 6 to 9 hand outside text to a widget as it stands,
// and the check must name each; line 10 shows it through the helper and must not be named.
void HandsOnOutsideText()
{
    // The refusal box's text, one field through the helper and one not, a folder menu, a path box.
    return u"From: " + item.From.Raw() + u"\r\nDate: " + item.SentDate.Raw();
    return u"From: " + ShownTextInLine(item.From) + u"\r\nSubject: " + item.Subject.Raw();
    QAction* action = into->addAction(ToQString(folder->Name.Raw()));
    m_pathBoxes[0]->setText(Q(path));
    m_list->addItem(ToQString(ShownText(name)) + ShownListInLine(item.To.Raw()));
}
