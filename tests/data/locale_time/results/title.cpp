// A time of day made from the toolkit's locale formats, as the check must name.
QString TitleTime(const QTime& time)
{
    return QLocale().toString(time, QLocale().timeFormat(QLocale::LongFormat));
}
