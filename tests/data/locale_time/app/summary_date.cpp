// Dates from the toolkit's default locale and a formatter of ICU's made outside the one place, as the check must name.
std::u16string DateText(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat).toStdU16String(); }
QString PickerFormat() { return QLocale::system().dateFormat(QLocale::LongFormat); }
auto* format = icu::DateFormat::createInstanceForSkeleton(u"yMd", locale, status);
// What the check passes over: a locale named by the time settings.
const QLocale locale(QString::fromStdString(UserTimeLocaleName()));
