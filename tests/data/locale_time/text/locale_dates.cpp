// The one place that makes date formatters, which the check passes over.
auto made = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
