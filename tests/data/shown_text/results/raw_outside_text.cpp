// A fixture for the shown-text check: lines 6 to 9 hand outside text to a widget as it stands,
// and the check must name each; line 10 shows it through the helper and must not be named.
void HandsOnOutsideText()
{
    // The refusal box's text, one field through the helper and one not, a folder menu, a path box.
    return u"From: " + item.From + u"\r\nSubject: " + item.Subject;
    return u"From: " + ShownTextInLine(item.From) + u"\r\nSubject: " + item.Subject;
    QAction* action = into->addAction(ToQString(folder->Name));
    m_pathBoxes[0]->setText(Q(own.strPath));
    m_list->addItem(ToQString(ShownText(name)));
}
