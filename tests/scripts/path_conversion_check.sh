#!/usr/bin/env bash
# A file's path is bytes, not text: a name that is not UTF-8 is carried in the program's UTF-16
# paths by text/native_path.h (each such byte as U+DC80..U+DCFF), and only ToNativePath and
# FromNativePath turn a path into the system's bytes and back. A text conversion (UTF-8 with
# U+FFFD for what it cannot carry) or the standard library's own conversion of a path loses such
# a name, and the file opened is another or none. This check fails where code turns a path
# into bytes or back any other way: a search of the sources, less the short list of places
# below, each with its reason.
set -euo pipefail
root=${1:?usage: path_conversion_check.sh SOURCE_ROOT}
checks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"

# A text conversion whose first argument names a path, a folder, a file or where one comes from.
conversion='(?<![A-Za-z_0-9])(NameToUtf8|Utf8ToName|WideToNarrow|NarrowToWide|NarrowToWideKeepingBytes|Utf8ToUtf16|Utf8|Utf16|Wide|Narrow|ToUtf8|FromUtf8)\s*\('
argument='(?:[^,;()]|\((?:[^()]|\([^()]*\))*\))*?'
pathWord='(?i:path|folder|file|\bdir|directory|root|executable|\bexe\b|module|home|temp|tmp|hive|getenv|program|document)'
# The standard library's conversions of a path to or from UTF-16 and wide text, and a path made
# of anything but the bytes ToNativePath gives (or a literal).
library='\.(u16string|wstring|u8string)\s*\(\s*\)|(?<![A-Za-z_0-9:])(std::filesystem|fs)::path\s*\(\s*(?!ToNativePath\s*\(|\)|")'
pattern="${conversion}${argument}${pathWord}|${library}"

# file:text on the line: allowed, with the reason after "#".
allowed=(
  'text/header_lookup.cpp:NarrowToWide(GetHeaderFromFileA(path'           # the header's value, not the path
  'platform/registryhive.cpp:NameToUtf8(fullPath)'                        # a key's path in a hive, not a file's
  'engine/program_launcher.cpp:Utf8ToName(FilePathToUrl(ToNativePath('    # a URL, its bytes percent-encoded
  'platform/trash.cpp:std::filesystem::path(absoluteText)'                 # bytes already
  'platform/trash.cpp:std::filesystem::path(copy)'                         # bytes already
  'platform/trash.cpp:std::filesystem::path(original)'                     # bytes already
  'engine/comparison_key.cpp:WideToNarrow(file.fileName'                  # an attachment's name in the message, compared as text
  'engine/store_actions.cpp:std::filesystem::path(left)'                   # bytes already
  'tools/gui/prvx-preview-demo.cpp:fs::path(arg)'                          # a command-line argument, bytes
  'mailclient/registry_export.cpp:Utf8(path)'                              # a key's path in the registry
  'tools/prvx-html.cpp:Utf8(BuildHtmlDocument('                            # the document's text
  'tools/prvx-html.cpp:Utf8(document.m_htmlText)'                          # the document's text
  'tools/prvx-html.cpp:Utf8(url.objectPath)'                               # a web address's path
  'tools/prvx-scan.cpp:Utf8(kDataFolderMissingText)'                       # a sentence
  'tools/prvx-mimedump.cpp:Utf8(file.partName)'                           # a part's name in the message
)

source "$checks/search_check.sh"
search_check -P "$pattern" "turns a path into bytes or back without text/native_path.h"
