// Fields read by the one-line helpers, as the check must name; the reading through the
// library's syntax (last line) it passes over.
void Analyze(CMimePart& part, const std::string& type, const std::string& disposition)
{
    part.kind = KindOfType(GetHeaderMainValueA(type));
    part.name = GetHeaderParameterA(type, "name");
    part.fileName = WideToNarrow(GetHeaderParameter (Wide(disposition), u"filename"), 65001, 65001);
    part.boundary = *ReadMimeFieldValue(type, MimeFieldKind::ContentType).Parameter("boundary");
}
