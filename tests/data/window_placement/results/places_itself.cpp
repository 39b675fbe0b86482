// A fixture for the window placement check: the lines below place a window by themselves, and
// the check must name each.
void PlacesItself(QWidget& window)
{
    window.resize(window.screen()->availableGeometry().size());
    window.restoreGeometry(saved);
    const QRect all = window.screen()->availableVirtualGeometry();
    // A comment may name availableGeometry() without making the call.
}
