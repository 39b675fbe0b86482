// The benchmarks' reference parse of one message file with GMime: open, parse, decode the header
// values the scan reads and every leaf part (text parts to UTF-8 text, the others' content
// through their transfer decoding). Used by scan_bench in its own process and by the gmime_parse
// program, so that both time the same work. Built only where GMime is installed.
#pragma once

#include <gmime/gmime.h>

#include <cstddef>
#include <cstring>
#include <string>

#include <fcntl.h>

namespace gmime_reference {

inline void DecodePart(GMimeObject*, GMimeObject* part, gpointer bytes)
{
    if (GMIME_IS_TEXT_PART(part)) {
        char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        *static_cast<std::size_t*>(bytes) += text != nullptr ? std::strlen(text) : 0;
        g_free(text);
    } else if (GMIME_IS_PART(part)) {
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
        if (content != nullptr) {
            GMimeStream* sink = g_mime_stream_null_new();
            g_mime_data_wrapper_write_to_stream(content, sink);
            *static_cast<std::size_t*>(bytes) += GMIME_STREAM_NULL(sink)->written;
            g_object_unref(sink);
        }
    } else if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        if (inner != nullptr)
            g_mime_message_foreach(inner, DecodePart, bytes);
    }
}

// The bytes decoded from the file (0 when it cannot be opened).
inline std::size_t ParseFile(const std::string& path)
{
    std::size_t decoded = 0;
    GError* error = nullptr;
    GMimeStream* stream = g_mime_stream_fs_open(path.c_str(), O_RDONLY, 0, &error);
    if (stream == nullptr) {
        g_clear_error(&error);
        return 0;
    }
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    if (message != nullptr) {
        const char* subject = g_mime_message_get_subject(message);
        decoded += subject != nullptr ? std::strlen(subject) : 0;
        for (InternetAddressList* list : {g_mime_message_get_from(message), g_mime_message_get_to(message)}) {
            char* text = list != nullptr ? internet_address_list_to_string(list, nullptr, FALSE) : nullptr;
            decoded += text != nullptr ? std::strlen(text) : 0;
            g_free(text);
        }
        decoded += g_mime_message_get_date(message) != nullptr ? 1 : 0;
        g_mime_message_foreach(message, DecodePart, &decoded);
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return decoded;
}

} // namespace gmime_reference
