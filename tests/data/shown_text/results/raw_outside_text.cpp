// A fixture for the shown-text check: lines 6 to 8 hand outside text to a widget as it stands,
// and the check must name each; line 9 shows it through the helper and must not be named.
void HandsOnOutsideText()
{
    // The refusal box's text, a folder menu and a path box.
    return u"From: " + item.From + u"\r\nSubject: " + item.Subject;
    QAction* action = into->addAction(ToQString(folder->Name));
    m_pathBoxes[0]->setText(Q(own.strPath));
    m_list->addItem(ToQString(ShownText(name)));
}
