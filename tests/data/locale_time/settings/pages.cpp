// A time picker of the toolkit, which writes the time in its own format, as the check must name.
auto* picker = new QTimeEdit(parent);
