#!/usr/bin/env python3
"""The comparison key held to the converse of finding copies: what differs stays different.

Every case is a pair of messages, a and b, keyed by the built tool prvx-key (fingerprints, key and
digest: what the scan compares) under the default settings and a draw of the run's other
profiles: a fixed covering set in which any two settings meet in every pair of their values, and
a few more drawn from the seed (--profiles-per-case 0: every case under every profile):
- a difference: b is a with one character or byte changed in one region (a header field's value
  or name, a text, an attachment's bytes or name, an enclosed message's field, text or file, a
  picture's Content-ID, an external body's address), written in every form a writer uses (raw
  8-bit, encoded words, folded; every transfer encoding; parts without Content-Type; names
  plain, RFC 2047, RFC 2231, with a byte invalid in their charset);
- a copy: b is a as a relay or a client rewrites it (folding white space, transfer encodings,
  CR LF against LF, field-name case, parameter forms, charset-label aliases, also inside
  enclosed messages).

The judge is Python's email package (policy.default), not the program: each message is read
into what the settings choose from (the root's header fields, the plain and HTML texts, the
files with their names and contents, an enclosed message by all it says) and the model key
material of every profile is built from that reading. A pair must key alike exactly when its
material is alike: a difference in a compared region must reach the key, one in a region the
settings leave out must not, and a copy must not either. A mutation counts only where Python
reads it as the generator meant (a difference in the region changed, nothing else; a copy
read the same); the others are dropped and counted. Where Python's reading leaves open whether a
part is a text or a file (a report, a type that cannot be read), a check counts only where both
readings give the same answer.

How the settings are read (the pages' meaning, from the model, never from the program):
- Headers: all, all but the listed names, only the listed names, none (names compared without
  case); by content (the value as Python reads it: unfolded, encoded words decoded, folding white
  space in structured fields as one blank; bytes that do not decode kept as they are), by name
  (without case), or both. The transfer encoding is how a body travels, not what the message
  says: it takes no part.
- Attachments: all, all but the listed names, only the listed names, none; by content, name (the
  Content-Type name and the Content-Disposition file name as Python decodes them), or both. A part
  the message names not has no name: it is compared by its content whatever the criterion, and no
  list holds it. An enclosed message's content is all it says: every header field, its texts, its
  files with their names.
- Text: the plain texts, the HTML texts (with the pictures their cid: references show), or both;
  a message with only one of the two versions has that one compared whichever the setting
  prefers; text parts are compared one by one (two parts are not their joined text); the trims
  take blanks, tabs and line ends at the ends. Light: the Message-Id (a value of blanks is no
  Message-Id) and, without one, the texts when "compare the text instead" is on.

The messages: generated ones (a deterministic catalogue of mutation kinds, each case drawn from
the seed, so every kind meets every profile in a run of a few thousand cases), and the real mail
that scripts/install-deps.sh unpacks (PRVX_TEST_MAIL, else ~/.cache/parvex-test-mail; the
same sources tests/scripts/mime_differential.py reads) with tests/data/store/*.eml, mutated at
random characters of their header fields and bodies, and copied with other line ends, field-name
case and folding.

Each failing check has a class: its verdict (DIFF-LOST: a difference in a compared region keyed
alike; LEFT-OUT-CHANGED: one in a region the settings leave out changed the key; COPY-MISSED: a
copy keyed otherwise; REFUSED: a message the settings give something to compare was not keyed),
the mutation kind, where it stands (root, enclosed, real) and the first cause the case shows of
CAUSES (an mbox first line, a name a file cannot have, a message with one text version, ...).
Each class is told with the profiles it fails in and the settings they share, and kept cases:
the two files, the settings folder, the prvx-key command and the command that generates the case
again (--seed S --case N).

usage: key_mutation_check.py --bin BUILD_DIR [--seed N] [--cases N] [--case N]... [--keep DIR]
                             [--corpus DIR] [--no-real] [--real-share F] [--profiles-per-case N]
                             [--extra-profiles N] [--show N] [--jobs N]
Exit 0 when every check holds; 77 when no
real mail is installed and CI is not set (after the generated cases held); 1 otherwise.
"""
import argparse
import base64
import collections
import copy
import email
import email.policy
import glob
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mime_differential as md  # noqa: E402  (the real mail's sources and Python's readings of parts)

CRLF = b"\r\n"

# --- settings profiles ---------------------------------------------------------------------

FACTORS = [
    ("Method", (0, 1)),
    ("HeadersCompare", (0, 1, 2, 3)),
    ("HeaderCriteria", (0, 1, 2)),
    ("AttachmentsCompare", (0, 1, 2, 3)),
    ("AttachmentCriteria", (0, 1, 2)),
    ("TextPartsCompare", (0, 1, 2)),
    ("TrimTextLeading", (0, 1)),
    ("TrimTextTrailing", (0, 1)),
    ("AlternativeCriteriaLight", (0, 1)),
]
DEFAULTS = {"Method": 0, "HeadersCompare": 2, "HeaderCriteria": 2, "AttachmentsCompare": 0,
            "AttachmentCriteria": 2, "TextPartsCompare": 2, "TrimTextLeading": 0, "TrimTextTrailing": 0,
            "AlternativeCriteriaLight": 0}
# The name lists of every profile (the cases name fields and files from them, in other case too).
HEADER_LIST = ["From", "subject", "TO", "Date", "Message-Id", "X-Listed"]
ATTACHMENT_LIST = ["listed.bin", "Listed.TXT", "notes listed.pdf"]


def fold_ascii(text):
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in text)


HEADER_NAMES = {fold_ascii(n) for n in HEADER_LIST}
ATTACHMENT_NAMES = {fold_ascii(n) for n in ATTACHMENT_LIST}


def covering_profiles():
    """Settings that hold every pair of values of any two settings (a fixed greedy covering
    array), the defaults first."""
    rng = random.Random(20261216)
    uncovered = {((i, a), (j, b)) for i in range(len(FACTORS)) for j in range(i + 1, len(FACTORS))
                 for a in FACTORS[i][1] for b in FACTORS[j][1]}
    rows = [dict(DEFAULTS)]

    def pairs(row):
        vals = [row[name] for name, _ in FACTORS]
        return {((i, vals[i]), (j, vals[j])) for i in range(len(vals)) for j in range(i + 1, len(vals))}
    uncovered -= pairs(rows[0])
    while uncovered:
        best, gain = None, -1
        for _ in range(200):
            row = {name: rng.choice(values) for name, values in FACTORS}
            # seed the row with one uncovered pair so that every round gains
            (i, a), (j, b) = min(uncovered)
            row[FACTORS[i][0]], row[FACTORS[j][0]] = a, b
            g = len(pairs(row) & uncovered)
            if g > gain:
                best, gain = row, g
        rows.append(best)
        uncovered -= pairs(best)
    return rows


def profile_name(p):
    return "%s-h%d%d-a%d%d-t%d%s%s%s" % (
        "L" if p["Method"] else "S", p["HeadersCompare"], p["HeaderCriteria"], p["AttachmentsCompare"],
        p["AttachmentCriteria"], p["TextPartsCompare"], "l" if p["TrimTextLeading"] else "",
        "r" if p["TrimTextTrailing"] else "", "x" if p["AlternativeCriteriaLight"] else "")


def make_profiles(seed, extra):
    rows = covering_profiles()
    rng = random.Random("profiles/%d" % seed)
    seen = {profile_name(r) for r in rows}
    while extra > 0:
        row = {name: rng.choice(values) for name, values in FACTORS}
        if profile_name(row) not in seen:
            seen.add(profile_name(row))
            rows.append(row)
            extra -= 1
    return rows


def write_profile(folder, p):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "settings.ini"), "w") as f:
        f.write("[Settings]\r\n" + "".join("%s=%d\r\n" % (k, p[k]) for k, _ in FACTORS) +
                "CrossFoldersComparison=1\r\n")
    with open(os.path.join(folder, "Headers.lst"), "w") as f:
        f.write("".join(n + "\r\n" for n in HEADER_LIST))
    with open(os.path.join(folder, "Attachments.lst"), "w") as f:
        f.write("".join(n + "\r\n" for n in ATTACHMENT_LIST))


# --- the judge: Python's reading ------------------------------------------------------------

# A lone CR is no line end in a message (RFC 5322 section 2.2: CR and LF only as CR LF), but
# Python's parser ends a line at it; it is hidden from the parser behind a noncharacter and given
# back in every value read.
PROTECT = b"\xf4\x8f\xbf\xbe"
PROTECT_TEXT = PROTECT.decode("ascii", "surrogateescape")
LONE_CR = re.compile(rb"\r(?!\n)")

STRUCTURED = {"from", "to", "cc", "bcc", "reply-to", "sender", "date", "message-id", "in-reply-to",
              "references", "mime-version", "content-id", "resent-from", "resent-to", "resent-date",
              "resent-message-id", "return-path"}
PARAMETERIZED = {"content-type", "content-disposition"}
FACTORY = email.policy.default.header_factory
ENCODED_WORD = r"=\?[^?\s]+\?[bBqQ]\?[^?\s]*\?="
BETWEEN_WORDS = re.compile("(%s)[ \t]+(?=%s)" % (ENCODED_WORD, ENCODED_WORD))
WSP = " \t"
TRIMMED = " \t\r\n\v\f"


def unprotect(data):
    return data.replace(PROTECT, b"\r")


def field_text(raw):
    """A raw field value (Python keeps the bytes as surrogates) as text: UTF-8 read, bytes that
    do not decode kept, the lone CR given back."""
    data = unprotect(raw.encode("ascii", "surrogateescape"))
    return data.decode("utf-8", "surrogateescape")


def unfold(value):
    return re.sub(r"\r\n|\n", "", value)


def collapse(value):
    return re.sub(r"[ \t]+", " ", value).strip(" ")


def kept_units(value):
    """What a reading that replaces undecodable bytes would lose: those bytes, NULs and controls."""
    return "".join(c for c in value if 0xDC80 <= ord(c) <= 0xDCFF or ord(c) < 0x20 and c != "\t")


READINGS = {}


def field_reading(name, raw):
    """What a field says, as Python reads it (memoised: fields repeat across the cases)."""
    key = (name, raw)
    got = READINGS.get(key)
    if got is None:
        got = READINGS[key] = _field_reading(name, raw)
        if len(READINGS) > 200000:
            READINGS.clear()
    return got


def _field_reading(name, raw):
    value = unfold(field_text(raw))
    lost = kept_units(value)
    try:
        header = FACTORY(name, value)
    except Exception:
        header = None
    if name in PARAMETERIZED and header is not None:
        try:
            kind = header.content_type if name == "content-type" else header.content_disposition
            params = []
            for k, v in header.params.items():
                k = k.lower()
                if k == "charset":
                    v = md.codec_of(v) or v.lower()
                params.append((k, v))
            return ("p", (kind or "").lower(), tuple(sorted(params)), lost)
        except Exception:
            pass
    decoded = str(header) if header is not None else value
    if name in STRUCTURED:
        return ("s", collapse(decoded), lost)
    return ("u", BETWEEN_WORDS.sub(r"\1", decoded).lstrip(WSP), lost)


def name_reading(value, raw):
    """A parameter's name as Python decodes it; where it holds bytes that do not decode, those
    bytes as well."""
    if not value:
        return ""
    if "\ufffd" in value:
        return (value, kept_units(field_text(raw)))
    return value


class View:
    """One message as the settings choose from it."""

    def __init__(self):
        self.fields = []   # (name, reading), the transfer encoding left out
        self.plain = []    # the plain texts
        self.html = []     # (HTML text, the cid: references it resolves)
        self.files = []    # (name, content, shown name)
        self.unsure = set()  # ids of parts whose reading the judge does not hold the program to
        self.mid = None
        self.heads = []    # every part's header fields as written
        self.named_text = False  # a text part with a file name (a text or a file, as a reader likes)
        self.cids = []     # the Content-ID of each file an HTML text shows by it

    def regions(self):
        out = {}
        for i, f in enumerate(self.fields):
            out[("h", i)] = f
        for i, t in enumerate(self.plain):
            out[("p", i)] = t
        for i, t in enumerate(self.html):
            out[("t", i)] = t
        for i, f in enumerate(self.files):
            out[("f", i)] = f[:2]
        return out

    def material(self):
        """All it says (an enclosed message's content)."""
        return (tuple(self.fields), tuple(self.plain), tuple(self.html), tuple(f[:2] for f in self.files))


def text_of(data, codec):
    """A text's characters: canonical line ends; bytes that do not decode kept as themselves;
    where the charset cannot be read so, its bytes."""
    if codec in md.WIDE:
        try:
            return md.canonical_text(data.decode(codec))
        except UnicodeDecodeError:
            return ("bytes", data)
    canon = md.canonical_bytes(data)
    try:
        return md.canonical_text(canon.decode(codec, "surrogateescape"))
    except (UnicodeDecodeError, LookupError):
        return ("bytes", canon)


def read_message(msg, view, depth=0):
    mids = []
    for name, raw in msg._headers:
        name = name.strip().lower()
        if name == "content-transfer-encoding":
            continue
        reading = field_reading(name, raw)
        view.fields.append((name, reading))
        if name == "message-id":
            mids.append(reading)
    if mids and mids[0][1]:
        view.mid = mids[0]
    walk(msg, "", "1", view, depth)
    refs = set()
    for f in view.files:
        if f[3]:
            refs.add(f[3])
    view.html = [(t, tuple(sorted(r for r in md.cid_references(t) if r in refs)) if isinstance(t, str) else ())
                 for t in view.html]
    shown = {r for _, rs in view.html for r in rs}
    view.cids = [f[3] if f[3] in shown else "" for f in view.files]
    view.files = [f[:3] for f in view.files]


def raw_field(part, name):
    for k, v in part._headers:
        if k.strip().lower() == name:
            return v
    return ""


def content_type_of(part, parent_type):
    """The type Python reads (a defect in a parameter, such as a name's bytes, leaves the type
    read), with RFC 2045's default where the field is missing; has_type None where the field is no
    type."""
    header = md.header_of(part, "content-type")
    if header is not None:
        try:
            ctype = (header.content_type or "").lower()
        except Exception:
            ctype = ""
        main, _, sub = ctype.partition("/")
        if main and sub:
            return ctype, md._params(header), True
    return md.content_type_of(part, parent_type)


def walk(part, parent_type, index, view, depth):
    view.heads.append(tuple(part._headers))
    ctype, params, has_type = content_type_of(part, parent_type)
    disposition, dparams = md.disposition_of(part)
    if ctype.startswith("multipart/"):
        children = part.get_payload() if part.is_multipart() else None
        if isinstance(children, list) and children:
            for number, child in enumerate(children, 1):
                walk(child, ctype, "%s.%d" % (index, number), view, depth)
            return
        view.unsure.add(("f", len(view.files)))
        view.files.append((("", ""), ("unsplit", md.raw_payload(part)), "", None))
        return
    name = name_reading(params.get("name"), raw_field(part, "content-type"))
    filename = name_reading(dparams.get("filename"), raw_field(part, "content-disposition"))
    shown = params.get("name") or dparams.get("filename") or ""
    cid = (part.get("content-id") or "").strip().strip("<>").strip().lower()
    if ctype == "message/rfc822":
        inner = part.get_payload()
        inner = inner[0] if isinstance(inner, list) and inner else None
        if inner is None or depth > 6:
            view.unsure.add(("f", len(view.files)))
            content = ("bytes", md.raw_payload(part))
        else:
            inner_view = View()
            read_message(inner, inner_view, depth + 1)
            view.heads.extend(inner_view.heads)
            if inner_view.unsure:
                view.unsure.add(("f", len(view.files)))
            content = ("message", inner_view.material())
        view.files.append(((name, filename), content, shown, cid))
        return
    if ctype == "message/external-body":
        inner = part.get_payload()
        inner = inner[0] if isinstance(inner, list) and inner else None
        phantom = tuple((k.lower(), field_reading(k.lower(), v)) for k, v in inner._headers) if inner is not None else ()
        said = tuple(sorted((k.lower(), v) for k, v in params.items()))
        view.files.append(((name, filename), ("external", said, phantom), shown, cid))
        return
    data = unprotect(md.decode_transfer(part, set()))
    kind = {"text/plain": 0, "text/html": 1}.get(ctype)
    if ctype.startswith("message/") or has_type is None:
        # a report or a part whose type cannot be read: which list the program gives it is its own
        view.unsure.add(("f", len(view.files)))
        view.files.append(((name, filename), ("bytes", data), shown, cid))
        return
    if kind is not None and disposition != "attachment":
        if shown:
            view.named_text = True
        declared = params.get("charset")
        codec = md.codec_of(declared) if declared else None
        if codec is None:
            codec = "ascii" if all(b < 0x80 for b in data) else "utf_8"
        if not has_type and index == "1":
            body = data.lstrip().lower()
            if body.startswith(b"<html") or body.startswith(b"<!doctype html"):
                kind = 1
        text = text_of(data, codec)
        (view.plain if kind == 0 else view.html).append(text)
        return
    if md.cte_of(part) in ("7bit", "8bit"):
        data = md.canonical_bytes(data)
    view.files.append(((name, filename), data, shown, cid))


class ReadingPolicy(email.policy.EmailPolicy):
    """Python's modern policy, with each field value parsed once: the parser asks for a part's
    type again and again, and the cases repeat their fields."""

    def header_fetch_parse(self, name, value):
        key = (name, value)
        header = PARSED.get(key)
        if header is None:
            if len(PARSED) > 100000:
                PARSED.clear()
            header = PARSED[key] = super().header_fetch_parse(name, value)
        return header


PARSED = {}
POLICY = ReadingPolicy()


def view_of(data):
    msg = email.message_from_bytes(LONE_CR.sub(PROTECT, data), policy=POLICY)
    view = View()
    read_message(msg, view)
    return view


def trimmed(texts, lead, trail):
    texts = list(texts)
    if lead:
        for i, t in enumerate(texts):
            if not isinstance(t, str):
                break
            texts[i] = t.lstrip(TRIMMED)
            if texts[i]:
                break
    if trail:
        for i in range(len(texts) - 1, -1, -1):
            t = texts[i]
            if not isinstance(t, str):
                break
            texts[i] = t.rstrip(TRIMMED)
            if texts[i]:
                break
    return tuple(texts)


def has_text(texts):
    return any(t for t in texts)


def material(view, p, unsure_as_text=False, shown_by_file=False):
    """The model key material of a message under a profile; "refused" where the settings give the
    message nothing to be keyed by; None where the judge cannot say (a list that holds one of two
    different names of a file). Which picture an HTML text shows by a cid: reference is the HTML
    text's (or, shown_by_file, the picture's: the two readings a check must agree in)."""
    headers = None
    if p["HeadersCompare"] != 3:
        chosen = []
        for name, reading in view.fields:
            listed = fold_ascii(name) in HEADER_NAMES
            if p["HeadersCompare"] == 0 or (p["HeadersCompare"] == 1) != listed:
                chosen.append((name if p["HeaderCriteria"] in (1, 2) else None,
                               reading if p["HeaderCriteria"] in (0, 2) else None))
        headers = tuple(chosen)
    files = None
    view_files, unsure_texts = view.files, []
    if unsure_as_text and view.unsure:
        view_files = [f for i, f in enumerate(view.files) if ("f", i) not in view.unsure]
        unsure_texts = [f[1] for i, f in enumerate(view.files) if ("f", i) in view.unsure]
    if p["AttachmentsCompare"] != 3:
        chosen = []
        for number, ((name, filename), content, shown) in enumerate(view_files):
            if shown_by_file and not unsure_as_text and view.cids[number]:
                content = (content, view.cids[number])
            if p["AttachmentsCompare"] in (1, 2):
                listed = {fold_ascii(n) in ATTACHMENT_NAMES for n in (name, filename)
                          if n and isinstance(n, str)}
                if len(listed) > 1:
                    return None
                listed = listed.pop() if listed else False
                if (p["AttachmentsCompare"] == 2) != listed:
                    continue
            # A part the message gives no name (neither a Content-Type name nor a Content-Disposition
            # file name) has no name to be compared by: the one a reader makes up for it ("part3.dat",
            # "Message.eml") says nothing of the message and is the same for every nameless part, so
            # "by name" would make all of them alike whatever they hold. What the user sees of such a
            # part (an enclosed message's fields, texts and files among it) is its content, and that
            # is compared under every criterion.
            named = any(n for n in (name, filename))
            chosen.append(((name, filename) if p["AttachmentCriteria"] in (1, 2) and named else None,
                           content if p["AttachmentCriteria"] in (0, 2) or not named else None))
        files = tuple(chosen)
    light = p["Method"] == 1
    if light and view.mid is not None:
        text = ("message-id", view.mid)
        some_text = True
    elif light and not p["AlternativeCriteriaLight"]:
        return "refused"
    else:
        plain = tuple(view.plain) + tuple(unsure_texts)
        html = tuple((t, () if shown_by_file else r) for t, r in view.html)
        html_texts = tuple(t for t, _ in html)
        choice = p["TextPartsCompare"]
        if choice == 0 and not has_text(plain) and has_text(html_texts):
            choice = 1
        elif choice == 1 and not has_text(html_texts) and has_text(plain):
            choice = 0
        lead, trail = p["TrimTextLeading"], p["TrimTextTrailing"]
        plain = trimmed(plain, lead, trail) if choice in (0, 2) else None
        html = tuple(zip(trimmed(html_texts, lead, trail), (r for _, r in html))) if choice in (1, 2) else None
        text = ("text", plain, html)
        some_text = bool(plain and has_text(plain)) or bool(html and has_text(t for t, _ in html))
    if not headers and not files and not some_text:
        return "refused"
    return (headers, files, text)


# --- the generator --------------------------------------------------------------------------

ALNUM = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
TEXTS = {
    "utf-8": ["Gr\u00fc\u00dfe aus K\u00f6ln \u2013 the figures are attached.",
              "\u0414\u043e\u0431\u0440\u044b\u0439 \u0434\u0435\u043d\u044c, \u043e\u0442\u0447\u0451\u0442 \u0433\u043e\u0442\u043e\u0432.",
              "Na\u00efve caf\u00e9 \u00e9t\u00e9 \u2603 \U0001F600 ok"],
    "iso-8859-1": ["Bonjour Andr\u00e9, le caf\u00e9 est pr\u00eat \u00e0 midi.", "Gr\u00fc\u00dfe, Jos\u00e9"],
    "windows-1252": ["Prices \u201cquoted\u201d \u2013 \u20ac10 each", "Caf\u00e9 \u2018one\u2019"],
    "koi8-r": ["\u0414\u043e\u0431\u0440\u044b\u0439 \u0434\u0435\u043d\u044c! \u0412\u044b\u0441\u044b\u043b\u0430\u044e \u043e\u0442\u0447\u0451\u0442."],
    "iso-8859-2": ["Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144."],
    "shift_jis": ["\u3053\u3093\u306b\u3061\u306f\u3001\u5831\u544a\u66f8\u3092\u9001\u308a\u307e\u3059\u3002"],
    "utf-16le": ["Hello wide world \u00fcn\u00efcode \u4e16\u754c"],
    "utf-16": ["Byte order marked \u00e9t\u00e9 \u4e16\u754c"],
    "us-ascii": ["Hello Bob, the report is attached.", "Meeting at ten; bring the minutes."],
    None: ["Plain words without a charset", "Caf\u00e9 sans charset"],
}
ALIASES = {
    "utf-8": ["UTF-8", "utf8", "Utf-8"], "iso-8859-1": ["ISO-8859-1", "latin1", "iso_8859-1", "l1"],
    "windows-1252": ["Windows-1252", "cp1252"], "koi8-r": ["KOI8-R", "koi8_r"],
    "iso-8859-2": ["ISO-8859-2", "latin2"], "shift_jis": ["Shift_JIS", "sjis", "shift-jis"],
    "utf-16le": ["UTF-16LE", "utf_16_le"], "utf-16": ["UTF-16"], "us-ascii": ["US-ASCII", "ascii"],
}
INVALID = {
    "utf-8": [b"\xff", b"\xfe", b"\xc3", b"\xed\xa0\x80", b"\xc0\xaf", b"\x80"],
    "us-ascii": [b"\xe9", b"\xe8", b"\xff"], None: [b"\xff", b"\xfe", b"\xc3"],
    "windows-1252": [b"\x81", b"\x8d", b"\x90"], "shift_jis": [b"\x81\x7f", b"\x82\x7f", b"\xa0", b"\xfd"],
    "utf-16le": [b"\x00\xd8", b"\x01\xd8", b"\x00\xdc"], "utf-16": [b"\x00\xd8", b"\x01\xd8", b"\x00\xdc"],
}
WIDE_LABELS = {"utf-16le", "utf-16"}
NAMES = {
    "ascii": ["report.pdf", "photo 2026.jpg", "data.csv", "minutes.txt", "listed.bin", "LISTED.txt",
              "Notes listed.pdf"],
    "nonascii": ["R\u00e9sum\u00e9 2026.pdf", "\u5831\u544a.txt", "Gr\u00fc\u00dfe.docx", "\u043e\u0442\u0447\u0451\u0442.xls"],
    "special": ["a:b.txt", "what?.txt", "dir/a.txt", "a*b.txt", "a<b>.txt", "a.txt.", "a.txt ", "a|b.txt"],
}
SPECIALS = ":?*|<>/\\"
ADDRESSES = ["Ann Example <ann@example.com>", "\"Kowalska, Anna\" <anna@example.org>", "bob@example.org",
             "=?utf-8?q?Zo=C3=AB_Bront=C3=AB?= <zoe@example.net>", "Jan  Nowak <jan@example.pl>",
             "Caf\u00e9 Owner <cafe@example.fr>"]
SUBJECTS = ["Quarterly figures for the board", "Re: minutes of the meeting", "Caf\u00e9 au lait \u2013 bis morgen",
            "Invoice 2026-117 is due"]
FWS = ["  ", "\t", " \t ", "\r\n ", "\r\n\t", "\r\n    ", " \r\n "]


def ew(text, charset="utf-8", enc="q"):
    data = text.encode(charset)
    if enc == "b":
        return "=?%s?B?%s?=" % (charset, base64.b64encode(data).decode())
    out = "".join(chr(b) if (chr(b).isalnum() and b < 0x80) else ("_" if b == 0x20 else "=%02X" % b) for b in data)
    return "=?%s?Q?%s?=" % (charset, out)


def wsp_runs(value):
    """The spans of white space outside quoted strings and comments."""
    runs, i, quoted, depth = [], 0, False, 0
    while i < len(value):
        c = value[i]
        if c == "\\" and (quoted or depth):
            i += 2
            continue
        if c == '"' and not depth:
            quoted = not quoted
        elif c == "(" and not quoted:
            depth += 1
        elif c == ")" and not quoted and depth:
            depth -= 1
        elif c in WSP and not quoted and not depth:
            j = i
            while j < len(value) and value[j] in WSP:
                j += 1
            runs.append((i, j))
            i = j
            continue
        i += 1
    return runs


class Field:
    def __init__(self, name, segments, structured=False):
        self.name = name
        self.segments = segments  # ("raw", text) or ("ew", charset, enc, text)
        self.structured = structured
        self.lead = " "
        self.fws = {}      # white-space run -> what is written for it
        self.folds = set()  # white-space runs a line break is put before

    def value(self):
        value = "".join(s[1] if s[0] == "raw" else ew(s[3], s[1], s[2]) for s in self.segments)
        if not self.fws and not self.folds:
            return value
        out, at = [], 0
        for k, (i, j) in enumerate(wsp_runs(value)):
            out.append(value[at:i])
            run = self.fws.get(k, value[i:j])
            out.append(("\r\n" if k in self.folds else "") + run)
            at = j
        out.append(value[at:])
        return "".join(out)

    def render(self):
        return (self.name + ":" + self.lead + self.value()).encode("utf-8", "surrogateescape")


def qp_encode(data):
    lines = []
    for line in data.split(CRLF):
        out, width = [], 0
        for k, b in enumerate(line):
            last = k == len(line) - 1
            if 33 <= b <= 126 and b != 61 or b in (32, 9) and not last:
                piece = bytes([b])
            else:
                piece = b"=%02X" % b
            if width + len(piece) > 75:
                out.append(b"=\r\n")
                width = 0
            out.append(piece)
            width += len(piece)
        lines.append(b"".join(out))
    return CRLF.join(lines)


def transfer_encode(data, cte):
    if cte == "base64":
        text = base64.b64encode(data)
        return CRLF.join(text[i:i + 76] for i in range(0, len(text), 76))
    if cte == "quoted-printable":
        return qp_encode(data)
    return data


class Part:
    """A leaf or multipart of a generated message."""

    def __init__(self, kind, **kw):
        self.kind = kind          # text, file, multi, message, external
        self.ctype = None
        self.charset = None       # the label written (text)
        self.codec = None         # the charset the text is written in
        self.data = b""
        self.cte = None           # None: no Content-Transfer-Encoding field
        self.has_ct = True
        self.no_ct_form = None
        self.disposition = None
        self.name = None          # (Content-Type name, Content-Disposition filename) texts
        self.name_form = "quoted"
        self.cid = None
        self.children = []
        self.sub = None
        self.boundary = None
        self.inner = None         # an enclosed Message
        self.url = None
        self.pstyle = {}
        self.hcase = None
        self.__dict__.update(kw)


class Message:
    def __init__(self, fields, body, from_line=None):
        self.fields = fields
        self.body = body
        self.from_line = from_line
        self.lf = False


def name_case(name, how):
    if how == "upper":
        return name.upper()
    if how == "lower":
        return name.lower()
    if how == "swap":
        return name.swapcase()
    return name


def quoted(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


TOKEN = re.compile(r"[A-Za-z0-9!#$&+.^_`{|}~-]+")


def render_param(key, value, style, form="quoted"):
    """One parameter as the style writes it: key=value, or the key's RFC 2231 forms."""
    shown = name_case(key, style.get("case"))
    eq = style.get("eq", "=")
    comment = style.get("comment", "")
    if form in ("2231", "2231-cont"):
        data = value.encode("utf-8", "surrogateescape")
        pct = "".join(chr(b) if chr(b) in ALNUM + ".-_" else "%%%02X" % b for b in data)
        if form == "2231":
            return ["%s*%sutf-8''%s%s" % (shown, eq, pct, comment)]
        cut = max(1, len(pct) // 2)
        while "%" in pct[max(0, cut - 2):cut]:
            cut += 1
        first, second = pct[:cut], pct[cut:]
        out = ["%s*0*%sutf-8''%s%s" % (shown, eq, first, comment)]
        if second:
            out.append("%s*1*%s%s%s" % (shown, eq, second, comment))
        return out
    if form == "ew-q":
        return ["%s%s\"%s\"%s" % (shown, eq, ew(value, "utf-8", "q"), comment)]
    if form == "ew-b":
        return ["%s%s\"%s\"%s" % (shown, eq, ew(value, "utf-8", "b"), comment)]
    if style.get("quote") != "always" and TOKEN.fullmatch(value) and form != "force-quoted":
        return ["%s%s%s%s" % (shown, eq, value, comment)]
    return ["%s%s%s%s" % (shown, eq, quoted(value), comment)]


def render_field_value(value, params, style):
    sep = style.get("sep", "; ")
    pieces = [value]
    for key, v, form in params:
        pieces.extend(render_param(key, v, style, form))
    return sep.join(pieces)


def part_lines(part):
    """The MIME fields of a part (the root's are fields of the message)."""
    lines = []
    case = part.hcase

    def field(name, value):
        lines.append((name_case(name, case) + ": " + value).encode("utf-8", "surrogateescape"))
    params = []
    if part.kind == "multi":
        ctype = "multipart/" + part.sub
        params.append(("boundary", part.boundary, "quoted"))
    elif part.kind == "text":
        ctype = part.ctype
        if part.charset:
            params.append(("charset", part.charset, "quoted"))
    elif part.kind == "message":
        ctype = "message/rfc822"
    elif part.kind == "external":
        ctype = "message/external-body"
        params.append(("access-type", "URL", "quoted"))
        params.append(("URL", part.url, "force-quoted"))
    else:
        ctype = part.ctype
    if part.name and part.name[0] is not None:
        params.append(("name", part.name[0], part.name_form))
    if part.has_ct:
        field("Content-Type", render_field_value(ctype, params, part.pstyle))
    elif part.no_ct_form == "disposition":
        field("Content-Disposition", "inline")
    cte = part.cte
    if part.kind == "message" and any(p.cte == "binary" for m, _ in messages_of(part.inner) for p in parts_of(m.body)):
        cte = "binary"  # a message that holds binary parts travels as binary, its lines as they are
    if cte is not None:
        field("Content-Transfer-Encoding", cte)
    if part.disposition:
        dparams = []
        if part.name and part.name[1] is not None:
            dparams.append(("filename", part.name[1], part.name_form))
        field("Content-Disposition", render_field_value(part.disposition, dparams, part.pstyle))
    if part.cid:
        field("Content-ID", "<%s>" % part.cid)
    return lines


def part_body(part):
    if part.kind == "multi":
        out = [b"This is a multi-part message in MIME format.\r\n"]
        for child in part.children:
            lines = part_lines(child)
            out.append(b"--" + part.boundary.encode() + CRLF + b"".join(l + CRLF for l in lines) + CRLF +
                       part_body(child) + CRLF)
        out.append(b"--" + part.boundary.encode() + b"--" + CRLF)
        return b"".join(out)
    if part.kind == "message":
        return render(part.inner, outer=False)
    if part.kind == "external":
        return b"Content-Type: application/pdf" + CRLF + CRLF
    return transfer_encode(part.data, part.cte)


def render(msg, outer=True):
    head = []
    if msg.from_line:
        head.append(msg.from_line.encode())
    head += [f.render() for f in msg.fields]
    head += part_lines(msg.body)
    data = CRLF.join(head) + CRLF + CRLF + part_body(msg.body)
    if outer and msg.lf:
        data = data.replace(CRLF, b"\n")
    return data


def encode_text(text, label):
    if label == "utf-16":
        return b"\xff\xfe" + text.encode("utf-16-le")
    return text.encode(codec_name(label))


def codec_name(label):
    return {None: "utf-8", "us-ascii": "ascii"}.get(label, label)


def decode_text(data, label):
    if label == "utf-16":
        return data[2:].decode("utf-16-le")
    return data.decode(codec_name(label))


def allowed_ctes(data, label, text=True):
    if label in WIDE_LABELS:
        return ["base64"]
    if text:
        ok = ["8bit", "quoted-printable", "base64", "binary"]
        if all(b < 0x80 for b in data) and all(len(l) < 900 for l in data.split(CRLF)):
            ok.append("7bit")
            ok.append(None)
        return ok
    return ["base64", "quoted-printable", "binary"]


class Gen:
    """Draws base messages."""

    def __init__(self, rng):
        self.r = rng
        self.count = 0

    def boundary(self):
        self.count += 1
        return "=_b%d_%06x" % (self.count, self.r.randrange(1 << 24))

    def text_part(self, sub="plain", label=None, ascii_only=False, no_ct=False):
        r = self.r
        if label is None:
            label = "us-ascii" if ascii_only else r.choice(list(k for k in TEXTS if k is not None) + [None])
        if no_ct:
            label = r.choice(["us-ascii", None])
        lines = [r.choice(TEXTS[label]) for _ in range(r.randint(1, 3))]
        if r.random() < 0.2:
            lines.append(" ".join(r.choice(TEXTS[label]) for _ in range(4)))  # a long line
        text = "\r\n".join(lines)
        if sub == "html":
            text = "<html><body>\r\n<p>" + text.replace("\r\n", "</p>\r\n<p>") + "</p>\r\n</body></html>"
        text += "\r\n" if r.random() < 0.7 else ""
        p = Part("text", ctype="text/" + sub, charset=None if label is None else label, codec=label)
        if label == "us-ascii" and r.random() < 0.3:
            p.charset = None  # no charset written: US-ASCII by default
        p.data = encode_text(text, label)
        p.cte = r.choice(allowed_ctes(p.data, label))
        if no_ct:
            p.has_ct = False
            p.charset = None
            p.no_ct_form = r.choice(["none", "cte", "disposition"])
            if p.no_ct_form == "none":
                p.cte = None
            elif p.cte is None:
                p.cte = "7bit"
            if label is None and p.cte == "7bit":
                p.cte = "8bit"
        return p

    def file_name(self, form=None, pool=None):
        r = self.r
        pool = pool or r.choice(["ascii", "ascii", "nonascii", "special"])
        if pool == "long":
            name = "n" * r.randint(200, 240) + r.choice(NAMES["ascii"])
        else:
            name = r.choice(NAMES[pool])
        if form is None:
            form = r.choice(["quoted", "quoted", "ew-q", "ew-b", "2231", "2231-cont", "raw-latin1"]) \
                if pool == "nonascii" else r.choice(["quoted", "quoted", "2231", "2231-cont"])
        if form == "raw-latin1":
            name = name.encode("latin-1", "replace").decode("ascii", "surrogateescape")
        return name, form

    def file_part(self, name_form=None, pool=None, where=None):
        r = self.r
        ctype = r.choice(["application/octet-stream", "application/pdf", "image/png", "text/plain", "text/csv"])
        if ctype.startswith("text/"):
            lines = ["%s,%d,%s" % (r.choice(ALNUM), r.randrange(1000), r.choice(["x", "y\u00e9", "z"])) for _ in range(r.randint(1, 5))]
            data = "\r\n".join(lines).encode("utf-8") + CRLF
            cte = r.choice(["base64", "quoted-printable", "8bit", "7bit"])
            if cte == "7bit" and any(b >= 0x80 for b in data):
                cte = "8bit"
        else:
            data = bytes(r.randrange(256) for _ in range(r.randint(1, 300)))
            cte = r.choice(["base64", "base64", "quoted-printable", "binary"])
        p = Part("file", ctype=ctype, data=data, cte=cte, disposition=r.choice(["attachment", "attachment", "inline", None]))
        if ctype == "text/plain":
            p.disposition = "attachment"  # a named text that is not one is a text or a file as a reader likes
        name, form = self.file_name(name_form, pool)
        placing = r.choice(["both", "both", "ct", "fn"])
        if p.disposition is None:
            placing = "ct"
        p.name = (name if placing in ("both", "ct") else None, name if placing in ("both", "fn") else None)
        p.name_form = form
        return p

    def fields(self, depth, need_mid=True, eightbit=False, folded=False, long=False):
        r = self.r
        fs = []
        frm = r.choice(ADDRESSES)
        fs.append(Field("From", [("raw", frm)], True))
        to = ", ".join(r.sample(ADDRESSES, r.randint(1, 3)))
        fs.append(Field("To", [("raw", to)], True))
        if r.random() < 0.3:
            fs.append(Field("Cc", [("raw", r.choice(ADDRESSES))], True))
        subject = r.choice(SUBJECTS)
        form = r.choice(["raw", "raw", "ew", "mixed"])
        if eightbit:
            form = "raw"
            subject = r.choice(["Caf\u00e9 au lait \u2013 bis morgen", "\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439\u0442\u0435 \u043c\u0438\u0440"])
        if form == "raw":
            segs = [("raw", subject)]
        elif form == "ew":
            words = subject.split(" ")
            half = max(1, len(words) // 2)
            enc = r.choice("qb")
            segs = [("ew", "utf-8", enc, " ".join(words[:half]) + " "), ("raw", " "),
                    ("ew", "utf-8", enc, " ".join(words[half:]))]
        else:
            segs = [("raw", "Re: "), ("ew", r.choice(["utf-8", "iso-8859-1"]), r.choice("qb"), "Caf\u00e9 cr\u00e8me"),
                    ("raw", " today")]
        subj = Field("Subject", segs)
        if long:
            subj.segments = [("raw", "Long " + "s" * r.randint(50000, 52000) + " end of a long line")]
        elif folded or r.random() < 0.3:
            runs = wsp_runs(subj.value())
            if runs:
                subj.folds = set(r.sample(range(len(runs)), r.randint(1, len(runs))))
        fs.append(subj)
        fs.append(Field("Date", [("raw", "%s, %02d Dec 2026 %02d:%02d:00 +0100" % (
            r.choice(["Tue", "Wed"]), r.randint(1, 28), r.randrange(24), r.randrange(60)))], True))
        mid = "<%x.%d@%s>" % (r.randrange(1 << 40), depth, r.choice(["example.com", "mail.example.org"]))
        if not need_mid:
            mid = r.choice([None, None, "", "   "])
        if mid is not None:
            fs.append(Field("Message-ID", [("raw", mid)], True))
        if r.random() < 0.3:
            fs.append(Field("References", [("raw", "<a%d@example.com> <b%d@example.com>" % (r.randrange(99), r.randrange(99)))], True))
        fs.append(Field("MIME-Version", [("raw", "1.0")], True))
        fs.append(Field("X-Listed", [("raw", r.choice(["listed value one", "Gr\u00fc\u00dfe listed", "sorted by name"]))]))
        fs.append(Field("X-Other", [("raw", r.choice(["other value", "\u00e9t\u00e9 other", "Mailer 4.2"]))]))
        r.shuffle(fs)
        return fs

    def message(self, depth=0, need=()):
        r = self.r
        need = set(need)
        fields = self.fields(depth, need_mid="no-mid" not in need, eightbit="8bit" in need,
                             folded="folded" in need, long="long" in need)
        shape = r.choice(["single", "alternative", "mixed", "mixed", "related", "forward", "two-texts"])
        if depth:
            shape = r.choice(["single", "alternative", "mixed"])
        if "html" in need and shape in ("two-texts", "forward"):
            shape = "alternative"
        if "file" in need and shape not in ("mixed", "forward"):
            shape = "mixed"
        for wanted, forced in (("no-ct", "mixed"), ("cid", "related"), ("enclosed", "forward"), ("split", "two-texts"),
                               ("external", "mixed")):
            if wanted in need:
                shape = forced
        if "one-version" in need:
            shape = r.choice(["single", "mixed"])
        text_label = None
        if "invalid" in need:
            text_label = r.choice([k for k in INVALID])
        if shape == "single":
            sub = "html" if "html" in need or r.random() < 0.3 else "plain"
            body = self.text_part(sub, text_label)
        elif shape == "alternative":
            body = Part("multi", sub="alternative", boundary=self.boundary(),
                        children=[self.text_part("plain", text_label), self.text_part("html", text_label)])
        elif shape == "related":
            html = self.text_part("html", text_label)
            cid = "img%d.%x@example.com" % (r.randrange(9), r.randrange(1 << 20))
            html.data = encode_text(decode_text(html.data, html.codec).replace(
                "</body>", "<img src=\"cid:%s\"></body>" % cid), html.codec)
            html.cte = r.choice(allowed_ctes(html.data, html.codec))
            img = Part("file", ctype="image/png", data=b"\x89PNG\r\n\x1a\n" + bytes(r.randrange(256) for _ in range(40)),
                       cte="base64", disposition=r.choice(["inline", None]), cid=cid)
            img.name = ("photo.png", "photo.png" if img.disposition else None)
            body = Part("multi", sub="related", boundary=self.boundary(), children=[html, img])
            if r.random() < 0.5:
                body = Part("multi", sub="alternative", boundary=self.boundary(),
                            children=[self.text_part("plain", text_label), body])
        else:
            first = self.text_part(r.choice(["plain", "plain", "html"]) if "html" not in need else "html", text_label)
            if "one-version" in need:
                first = self.text_part(r.choice(["plain", "html"]), text_label)
            children = [first]
            if shape == "two-texts":
                label = r.choice(["us-ascii", "utf-8"])
                first = self.text_part("plain", label)
                children = [first, self.text_part("plain", label)]
                children[1].disposition = "inline"
            if "no-ct" in need:
                children.append(self.text_part("plain", no_ct=True))
            if shape == "forward":
                inner_need = {n[4:] for n in need if n.startswith("enc-")}
                inner = self.message(depth + 1, inner_need)
                children.append(Part("message", inner=inner, cte=r.choice([None, "7bit", "8bit"]),
                                     disposition=r.choice([None, "inline", "attachment"])))
            if "external" in need:
                children.append(Part("external", url="http://files.example.com/doc-%d.pdf" % r.randrange(1000)))
            for _ in range(r.randint(1 if "file" in need else 0, 3)):
                children.append(self.file_part())
            if "name" in need:
                children.append(self.file_part(need_form(need), need_pool(need)))
            if "both-names" in need:
                f = self.file_part()
                f.disposition = "attachment"
                f.name = (self.file_name("quoted", "ascii")[0], self.file_name("quoted", "ascii")[0])
                children.append(f)
            body = Part("multi", sub="mixed", boundary=self.boundary(), children=children)
        from_line = None
        if depth == 0 and r.random() < 0.04:
            from_line = r.choice(["From ann@example.com", "From ann@example.com Tue Dec  1 10:00:00 2026"])
        return Message(fields, body, from_line)


def need_form(need):
    for n in need:
        if n.startswith("form:"):
            return n[5:]
    return None


def need_pool(need):
    for n in need:
        if n.startswith("pool:"):
            return n[5:]
    return None


# --- walking the generated message ----------------------------------------------------------

def parts_of(part):
    yield part
    for c in part.children:
        yield from parts_of(c)


def messages_of(msg, where="root"):
    """The message and the messages it encloses, each with where it stands."""
    yield msg, where
    for p in parts_of(msg.body):
        if p.kind == "message":
            yield from messages_of(p.inner, "enclosed")


def pick(r, items):
    items = list(items)
    return r.choice(items) if items else None


def letters_at(text, pool=ALNUM):
    return [i for i, c in enumerate(text) if c in pool]


def other_char(r, c, pool=ALNUM):
    if c.isdigit():
        pool = "0123456789"
    elif c in ALNUM:
        pool = "abcdefghijklmnopqrstuvwxyz" if c.islower() else "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    return r.choice([x for x in pool if x != c])


def swap_char(r, text, i):
    """The text with its letter or digit at i changed into another one of its kind."""
    return text[:i] + other_char(r, text[i]) + text[i + 1:]


NONASCII = "\u00e9\u00e8\u00fc\u00f6\u00e0\u00df\u0434\u0435\u0451"


# Mutations: each changes one region of a copy of the base (the message the need asks for) and
# says what it changed; None where the base offers no such region.

def m_header(r, msg, how, stage="mutated"):
    fields = [f for f in msg.fields if f.name != "MIME-Version"]
    if how == "mid":
        fields = [f for f in fields if f.name == "Message-ID" and f.segments[0][1].strip()]
    if how == "ew":
        fields = [f for f in fields if any(s[0] == "ew" for s in f.segments)]
    if how in ("8bit", "invalid"):
        fields = [f for f in fields if any(s[0] == "raw" and any(ord(c) > 0x7f for c in s[1]) for s in f.segments)]
    if how == "folded":
        fields = [f for f in fields if f.folds]
    if how in ("nul", "cr", "name"):
        fields = [f for f in fields if not f.structured]
    if how == "long":
        fields = [f for f in fields if len(f.value()) > 50000]
    f = pick(r, fields)
    if f is None:
        return None
    detail = {"field": f.name}
    if how == "name":
        # an unstructured field takes another unstructured name (X-Listed: X-Lisoed)
        i = r.choice([i for i in letters_at(f.name, ALNUM[:52]) if i > 1])
        f.name = swap_char(r, f.name, i)
        return detail
    if how == "ew":
        k = r.choice([k for k, s in enumerate(f.segments) if s[0] == "ew"])
        _, cs, enc, text = f.segments[k]
        spots = letters_at(text)
        i = r.choice(spots)
        f.segments[k] = ("ew", cs, enc, swap_char(r, text, i))
        return detail
    raws = [k for k, s in enumerate(f.segments) if s[0] == "raw"]
    k = r.choice(raws)
    text = f.segments[k][1]
    if how in ("char", "mid", "folded", "long"):
        spots = letters_at(text)
        if how == "mid":
            spots = [i for i in spots if 0 < i < text.find("@")]
        if how == "folded":
            runs = wsp_runs(f.value())
            after = len(f.value()[:runs[min(f.folds)][1]]) if runs else 0
            # the run positions count in the value without folds; a character after the first fold
            spots = [i for i in spots if i >= after]
        if how == "long":
            spots = [i for i in spots if i > len(text) - 20]
        if not spots:
            return None
        i = r.choice(spots)
        text = swap_char(r, text, i)
    elif how == "8bit":
        spots = [i for i, c in enumerate(text) if 0x7f < ord(c) < 0xdc00]
        if not spots:
            return None
        i = r.choice(spots)
        text = text[:i] + r.choice([c for c in NONASCII if c != text[i]]) + text[i + 1:]
    elif how == "invalid":
        # a byte that is no UTF-8 in both, another one in the changed message
        spots = [i for i, c in enumerate(text) if 0x7f < ord(c)]
        i = r.choice(spots)
        first, second = r.sample([0xe9, 0xe8, 0xff, 0xc3, 0x80], 2)
        text = text[:i] + chr(0xDC00 + (first if stage == "base" else second)) + text[i + 1:]
        detail["byte"] = "%02x/%02x" % (first, second)
    elif how == "nul":
        # a NUL in both, a character after it changed
        spots = letters_at(text)
        if len(spots) < 3:
            return None
        i = r.choice(spots[1:-1])
        j = r.choice([j for j in spots if j > i])
        if stage != "base":
            text = swap_char(r, text, j)
        text = text[:i] + "\x00" + text[i:]
    elif how == "cr":
        spots = letters_at(text)
        if len(spots) < 2:
            return None
        i = r.choice(spots[1:])
        text = text[:i] + "\r" + text[i:]
    f.segments[k] = ("raw", text)
    return detail


def text_parts(msg):
    return [p for p in parts_of(msg.body) if p.kind == "text"]


def text_detail(p):
    return {"part": p.ctype + ("" if p.has_ct else " (no Content-Type)"), "charset": str(p.charset),
            "cte": str(p.cte)}


def m_text(r, msg, how, no_ct=False, stage="mutated"):
    parts = text_parts(msg)
    if no_ct:
        parts = [p for p in parts if not p.has_ct]
    if how == "invalid":
        parts = [p for p in parts if p.codec in INVALID]
    p = pick(r, parts)
    if p is None:
        return None
    detail = text_detail(p)
    text = decode_text(p.data, p.codec)
    spots = [i for i, c in enumerate(text) if c.isalnum()]
    if not spots:
        return None
    i = r.choice(spots)
    if how == "char":
        c = text[i]
        pool = [x for x in (ALNUM if c in ALNUM else text) if x.isalnum() and x != c]
        if p.codec in (None, "us-ascii") or not pool:
            pool = [x for x in ALNUM if x != c]
        text = text[:i] + r.choice(pool) + text[i + 1:]
        p.data = encode_text(text, p.codec)
    elif how == "invalid":
        # bytes the charset cannot read in both, other such bytes in the changed message
        head = encode_text(text[:i], p.codec)
        first, second = r.sample(INVALID[p.codec], 2)
        if p.codec in WIDE_LABELS and r.random() < 0.3:
            first, second = b"\x41", b"\x42"  # an odd last byte
            p.data = p.data + (first if stage == "base" else second)
            detail["byte"] = "odd last byte"
        else:
            p.data = head + (first if stage == "base" else second) + p.data[len(head):]
            detail["byte"] = "%s/%s" % (first.hex(), second.hex())
        if p.cte in ("7bit", None) and p.codec not in WIDE_LABELS:
            p.cte = "8bit"
    elif how == "nul":
        # a NUL in both, a character after it changed
        later = [k for k in spots if k > i]
        if not later:
            return None
        k = r.choice(later)
        if stage != "base":
            c = text[k]
            pool = [x for x in ALNUM if x != c] if p.codec in (None, "us-ascii") or c in ALNUM else \
                [x for x in text if x.isalnum() and x != c] or [x for x in ALNUM if x != c]
            text = text[:k] + r.choice(pool) + text[k + 1:]
        text = text[:i] + "\x00" + text[i:]
        p.data = encode_text(text, p.codec)
    elif how == "cr":
        text = text[:i] + "\r" + text[i:]
        p.data = encode_text(text, p.codec)
    elif how in ("lead", "trail", "inner"):
        blank = r.choice([" ", "\t", "\r\n", " \r\n", "\r\n\r\n\t"]) if how != "inner" else " "
        if how == "lead":
            text = blank + text
        elif how == "trail":
            text = text + blank
        else:
            text = text[:i] + blank + text[i:]
        p.data = encode_text(text, p.codec)
    if p.cte == "7bit" and any(b >= 0x80 for b in p.data):
        p.cte = "8bit"
    if p.cte is None and p.has_ct and any(b >= 0x80 or b == 0 for b in p.data):
        p.cte = "8bit"
    return detail


def m_split(r, msg):
    for p in parts_of(msg.body):
        kids = [c for c in p.children if c.kind == "text" and c.ctype == "text/plain"]
        if len(kids) >= 2:
            a, b = kids[0], kids[1]
            ta, tb = decode_text(a.data, a.codec), decode_text(b.data, b.codec)
            ta = ta.rstrip("\r\n")
            if not ta or not ta[-1].isalnum():
                return None
            a.data = encode_text(ta[:-1], a.codec)
            b.data = encode_text(ta[-1] + tb, b.codec)
            return {"cte": "%s/%s" % (a.cte, b.cte)}
    return None


def file_parts(msg):
    return [p for p in parts_of(msg.body) if p.kind == "file"]


def file_parts_all(msg):
    return [p for m, _ in messages_of(msg) for p in file_parts(m)]


def m_file(r, msg, how):
    files = file_parts(msg)
    if how.startswith("name"):
        files = [f for f in files if f.name and any(f.name)]
    if how == "name-nonascii":
        files = [f for f in files if any(ord(c) > 0x7f for n in f.name if n for c in n) and f.name_form != "raw-latin1"]
    if how == "name-invalid":
        files = [f for f in files if f.name_form == "raw-latin1"]
    if how == "name-tail":
        files = [f for f in files if any(n and len(n) > 150 for n in f.name)]
    if how == "name-one":
        files = [f for f in files if f.name[0] and f.name[1] and f.name[0] != f.name[1]]
    f = pick(r, files)
    if f is None:
        return None
    detail = {"type": f.ctype, "cte": f.cte, "name form": f.name_form}
    if how == "byte":
        data = bytearray(f.data)
        if f.cte in ("7bit", "8bit"):
            spots = [i for i, b in enumerate(data) if chr(b) in ALNUM]
            if not spots:
                return None
            i = r.choice(spots)
            data[i] = ord(other_char(r, chr(data[i])))
        else:
            i = r.randrange(len(data))
            data[i] = r.choice([b for b in range(256) if b != data[i]])
        f.data = bytes(data)
        return detail
    which = [k for k in (0, 1) if f.name[k]]
    if how == "name-one":
        which = [r.choice([0, 1])]
        detail["changed"] = ("Content-Type name", "Content-Disposition filename")[which[0]]
    name = f.name[which[0]]
    if how in ("name", "name-tail", "name-one"):
        spots = letters_at(name)
        if how == "name-tail":
            spots = [i for i in spots if i > len(name) - 8]
        if not spots:
            return None
        new = swap_char(r, name, r.choice(spots))
    elif how == "name-nonascii":
        spots = [i for i, c in enumerate(name) if ord(c) > 0x7f]
        i = r.choice(spots)
        new = name[:i] + r.choice([c for c in NONASCII if c != name[i]]) + name[i + 1:]
    elif how == "name-invalid":
        spots = [i for i, c in enumerate(name) if 0xDC80 <= ord(c) <= 0xDCFF]
        if not spots:
            return None
        i = r.choice(spots)
        new = name[:i] + chr(0xDC00 + r.choice([b for b in (0xe8, 0xe9, 0xea, 0xff) if b != ord(name[i]) - 0xDC00])) + name[i + 1:]
    elif how == "name-special":
        spots = [i for i, c in enumerate(name) if c in SPECIALS]
        if spots:
            i = r.choice(spots)
            new = name[:i] + r.choice([c for c in SPECIALS if c != name[i]]) + name[i + 1:]
        else:
            i = r.choice(letters_at(name))
            new = name[:i] + r.choice(SPECIALS) + name[i + 1:]
        detail["name"] = "%r -> %r" % (name, new)
    else:
        return None
    names = list(f.name)
    for k in which:
        names[k] = new
    f.name = tuple(names)
    return detail


def m_cid(r, msg):
    f = pick(r, [p for p in file_parts(msg) if p.cid])
    if f is None:
        return None
    i = r.choice(letters_at(f.cid.split("@")[0]))
    f.cid = swap_char(r, f.cid, i)
    return {"type": f.ctype}


def m_external(r, msg):
    p = pick(r, [p for p in parts_of(msg.body) if p.kind == "external"])
    if p is None:
        return None
    i = r.choice([i for i in letters_at(p.url) if i > 20])
    p.url = swap_char(r, p.url, i)
    return {}


# Copies: each rewrites one thing as a relay or a client does.

def c_refold(r, msg, kind):
    if kind == "structured":
        fields = [f for f in msg.fields if f.structured and wsp_runs(f.value())]
    elif kind == "unstructured":
        fields = [f for f in msg.fields if not f.structured and len(wsp_runs(f.value())) > len(f.folds)]
    else:  # between encoded words
        fields = [f for f in msg.fields if BETWEEN_WORDS.search(f.value())]
    f = pick(r, fields)
    if f is None:
        return None
    runs = wsp_runs("".join(s[1] if s[0] == "raw" else ew(s[3], s[1], s[2]) for s in f.segments))
    if kind == "structured":
        k = r.randrange(len(runs))
        f.fws[k] = r.choice(FWS)
    elif kind == "unstructured":
        k = r.choice([k for k in range(len(runs)) if k not in f.folds])
        f.folds.add(k)
    else:
        value = "".join(s[1] if s[0] == "raw" else ew(s[3], s[1], s[2]) for s in f.segments)
        between = [m.end(1) for m in BETWEEN_WORDS.finditer(value)]
        ks = [k for k, (i, j) in enumerate(runs) if i in between]
        if not ks:
            return None
        f.fws[r.choice(ks)] = r.choice(FWS)
    return {"field": f.name}


def c_lead(r, msg):
    f = r.choice(msg.fields)
    # Any folding white space before a structured value; before an unstructured one no blank, or a
    # fold's own line break and indent standing for the one blank.
    f.lead = r.choice(["", "  ", "\t", "\r\n ", "\r\n\t", " \r\n "] if f.structured else ["", "\r\n ", "\r\n\t"])
    return {"field": f.name, "after colon": repr(f.lead)}


def c_name_case(r, msg):
    f = r.choice(msg.fields)
    before = f.name
    f.name = name_case(f.name, r.choice(["upper", "lower", "swap"]))
    return {"field": before} if f.name != before else None


def c_part_case(r, msg):
    p = r.choice(list(parts_of(msg.body)))
    p.hcase = r.choice(["upper", "lower", "swap"])
    return {"part": p.kind, "root": p is msg.body}


def c_cte(r, msg, kind):
    parts = [p for p in parts_of(msg.body) if p.kind == kind]
    p = pick(r, parts)
    if p is None:
        return None
    choices = [c for c in allowed_ctes(p.data, p.codec if kind == "text" else None, kind == "text") if c != p.cte]
    if kind == "file":
        choices = [c for c in ("base64", "quoted-printable", "binary", "8bit", "7bit") if c != p.cte]
        if any(b in (10, 13) for b in p.data) or any(b >= 0x80 for b in p.data):
            choices = [c for c in choices if c not in ("8bit", "7bit")]
    if not p.has_ct:
        return None
    if not choices:
        return None
    before = p.cte
    p.cte = r.choice(choices)
    return {"from": str(before), "to": str(p.cte), "root": p is msg.body}


PSTYLES = [("sep", [";", " ; ", ";\r\n ", ";\r\n\t", ";  "]), ("eq", [" =", "= ", " = "]),
           ("case", ["upper", "swap"]), ("comment", [" (comment)", " (a (nested) comment)"]),
           ("quote", ["always"])]


def c_params(r, msg, root):
    parts = [msg.body] if root else [p for p in parts_of(msg.body) if p is not msg.body and p.has_ct]
    p = pick(r, parts)
    if p is None:
        return None
    if p.name and any(p.name) and r.random() < 0.4:
        names = [n for n in p.name if n]
        if any(0xDC80 <= ord(c) <= 0xDCFF for n in names for c in n):
            return None
        forms = ["quoted", "2231", "2231-cont"]
        if all(ord(c) < 0x80 for n in names for c in n):
            forms.append("force-quoted")
        choices = [f for f in forms if f != p.name_form]
        if p.name_form in ("ew-q", "ew-b"):
            return None
        before = p.name_form
        p.name_form = r.choice(choices)
        return {"form": "%s -> %s" % (before, p.name_form), "root": root}
    key, values = r.choice(PSTYLES)
    p.pstyle = dict(p.pstyle)
    p.pstyle[key] = r.choice(values)
    return {"style": "%s=%r" % (key, p.pstyle[key]), "part": p.kind, "root": root}


def c_alias(r, msg, root):
    parts = [p for p in text_parts(msg) if p.charset in ALIASES and (p is msg.body) == root]
    p = pick(r, parts)
    if p is None:
        return None
    before = p.charset
    p.charset = r.choice(ALIASES[p.charset])
    return {"from": before, "to": p.charset}


def c_eol(r, msg):
    if any(p.cte == "binary" for _, _ in [(0, 0)] for m, _ in messages_of(msg) for p in parts_of(m.body)):
        return None
    msg.lf = True
    return {}


# The catalogue: (name, what it is, need of the base, where, mutation). Every case takes the
# entry its number names (case modulo the catalogue's length), so that a run of a few thousand
# cases meets every entry under every profile.
# Kinds that change the base too (a byte or a NUL in both messages, the change after or in it):
# the base is changed first with the same draws.
TWO_STAGE = {"header-invalid-byte", "header-nul", "text-invalid-byte", "text-nul"}


def inside(fn, two_stage=False):
    """The mutation applied to an enclosed message of the base."""
    def apply(r, msg, stage="mutated"):
        inner = [m for m, where in messages_of(msg) if where == "enclosed"]
        if not inner:
            return None
        chosen = r.choice(inner)
        return fn(r, chosen, stage) if two_stage else fn(r, chosen)
    return apply


BASE_CATALOGUE = [
    ("header-char", "diff", (), lambda r, m: m_header(r, m, "char")),
    ("header-8bit", "diff", ("8bit",), lambda r, m: m_header(r, m, "8bit")),
    ("header-invalid-byte", "diff", ("8bit",), lambda r, m, s="mutated": m_header(r, m, "invalid", s)),
    ("header-encoded-word", "diff", (), lambda r, m: m_header(r, m, "ew")),
    ("header-folded", "diff", ("folded",), lambda r, m: m_header(r, m, "folded")),
    ("header-nul", "diff", (), lambda r, m, s="mutated": m_header(r, m, "nul", s)),
    ("header-lone-cr", "diff", (), lambda r, m: m_header(r, m, "cr")),
    ("header-long-line", "diff", ("long",), lambda r, m: m_header(r, m, "long")),
    ("header-name", "diff", (), lambda r, m: m_header(r, m, "name")),
    ("message-id-char", "diff", (), lambda r, m: m_header(r, m, "mid")),
    ("text-char", "diff", (), lambda r, m: m_text(r, m, "char")),
    ("text-invalid-byte", "diff", ("invalid",), lambda r, m, s="mutated": m_text(r, m, "invalid", stage=s)),
    ("text-nul", "diff", (), lambda r, m, s="mutated": m_text(r, m, "nul", stage=s)),
    ("text-lone-cr", "diff", (), lambda r, m: m_text(r, m, "cr")),
    ("text-leading-blank", "diff", (), lambda r, m: m_text(r, m, "lead")),
    ("text-trailing-blank", "diff", (), lambda r, m: m_text(r, m, "trail")),
    ("text-inner-blank", "diff", (), lambda r, m: m_text(r, m, "inner")),
    ("text-one-version", "diff", ("one-version",), lambda r, m: m_text(r, m, "char")),
    ("text-no-content-type", "diff", ("no-ct",), lambda r, m: m_text(r, m, "char", no_ct=True)),
    ("text-split", "diff", ("split",), m_split),
    ("text-no-message-id", "diff", ("no-mid",), lambda r, m: m_text(r, m, "char")),
    ("file-byte", "diff", ("file",), lambda r, m: m_file(r, m, "byte")),
    ("name-char", "diff", ("name",), lambda r, m: m_file(r, m, "name")),
    ("name-char-2231", "diff", ("name", "form:2231-cont"), lambda r, m: m_file(r, m, "name")),
    ("name-encoded-word", "diff", ("name", "pool:nonascii", "form:ew-q"), lambda r, m: m_file(r, m, "name-nonascii")),
    ("name-nonascii", "diff", ("name", "pool:nonascii"), lambda r, m: m_file(r, m, "name-nonascii")),
    ("name-invalid-byte", "diff", ("name", "pool:nonascii", "form:raw-latin1"), lambda r, m: m_file(r, m, "name-invalid")),
    ("name-special-char", "diff", ("name", "pool:special"), lambda r, m: m_file(r, m, "name-special")),
    ("name-long-tail", "diff", ("name", "pool:long"), lambda r, m: m_file(r, m, "name-tail")),
    ("name-one-of-two", "diff", ("both-names",), lambda r, m: m_file(r, m, "name-one")),
    ("picture-content-id", "diff", ("cid",), m_cid),
    ("external-body-url", "diff", ("external",), m_external),
    ("copy-refold-structured", "copy", (), lambda r, m: c_refold(r, m, "structured")),
    ("copy-refold-unstructured", "copy", ("folded",), lambda r, m: c_refold(r, m, "unstructured")),
    ("copy-refold-encoded-words", "copy", (), lambda r, m: c_refold(r, m, "words")),
    ("copy-blank-after-colon", "copy", (), c_lead),
    ("copy-field-name-case", "copy", (), c_name_case),
    ("copy-part-field-case", "copy", (), c_part_case),
    ("copy-text-transfer-encoding", "copy", (), lambda r, m: c_cte(r, m, "text")),
    ("copy-file-transfer-encoding", "copy", ("file",), lambda r, m: c_cte(r, m, "file")),
    ("copy-parameter-form", "copy", ("file",), lambda r, m: c_params(r, m, False)),
    ("copy-root-parameter-form", "copy", (), lambda r, m: c_params(r, m, True)),
    ("copy-charset-alias", "copy", (), lambda r, m: c_alias(r, m, False)),
    ("copy-root-charset-alias", "copy", (), lambda r, m: c_alias(r, m, True)),
    ("copy-lf-line-ends", "copy", (), c_eol),
]
ENCLOSED_KINDS = {"header-char", "header-8bit", "header-invalid-byte", "header-encoded-word", "header-folded",
                  "header-nul", "header-lone-cr", "header-name", "text-char", "text-invalid-byte", "text-nul",
                  "text-lone-cr", "text-leading-blank", "text-no-content-type", "file-byte", "name-char",
                  "name-nonascii", "name-invalid-byte", "name-special-char", "name-one-of-two",
                  "copy-refold-structured", "copy-refold-unstructured", "copy-refold-encoded-words",
                  "copy-blank-after-colon", "copy-field-name-case", "copy-part-field-case",
                  "copy-text-transfer-encoding", "copy-file-transfer-encoding", "copy-parameter-form",
                  "copy-root-parameter-form", "copy-charset-alias", "copy-root-charset-alias"}
CATALOGUE = [(name, verdict, need, "root", fn) for name, verdict, need, fn in BASE_CATALOGUE] + \
    [(name, verdict, ("enclosed",) + tuple("enc-" + n for n in need), "enclosed", inside(fn, name in TWO_STAGE))
     for name, verdict, need, fn in BASE_CATALOGUE if name in ENCLOSED_KINDS]


# What a case's class is named by besides its kind: the first of these that the case shows and
# that bears on its kind (a message is refused for what it holds, whatever was changed in it).
FROM_LINE = "mbox first line without a date"
NUL_ENCLOSED = "enclosed message holds a NUL byte"
BINARY_EOL = "enclosed binary part with a lone CR or LF"
LONE_EOL = re.compile(rb"\r(?!\n)|(?<!\r)\n")
LONG_NAME = "a name of over 150 characters"
SPECIAL_NAME = "a name with a character a file name cannot hold"
SAME_NAME = "two files of one name"
BLANK_ID = "a Message-Id of blanks"
NO_TYPE = "a part without Content-Type"
PLAIN_ONLY = "plain text only"
HTML_ONLY = "HTML only"


def text_kind(kind):
    return kind.startswith(("text-", "real-text", "real-html")) and kind != "text-split"


CAUSES = [
    (FROM_LINE, lambda kind: True),
    (NUL_ENCLOSED, lambda kind: True),
    (BINARY_EOL, lambda kind: kind.startswith("copy-")),
    (LONG_NAME, lambda kind: kind.startswith(("name-", "file-"))),
    (SPECIAL_NAME, lambda kind: kind.startswith(("name-", "file-"))),
    (SAME_NAME, lambda kind: kind.startswith(("name-", "file-"))),
    (BLANK_ID, lambda kind: kind == "text-no-message-id"),
    (NO_TYPE, lambda kind: kind.startswith("text-")),
    (PLAIN_ONLY, text_kind),
    (HTML_ONLY, text_kind),
]
REFUSAL_CAUSES = [FROM_LINE, NO_TYPE, PLAIN_ONLY, HTML_ONLY, BLANK_ID]


def cause(case, refused=False):
    tags = set(case.tags)
    if case.versions and (refused or case.where != "enclosed"):
        tags.add(case.versions)
    if refused:
        return next((tag for tag in REFUSAL_CAUSES if tag in tags), None)
    return next((tag for tag, bears in CAUSES if tag in tags and bears(case.kind)), None)


class Case:
    versions = None

    def __init__(self, number, kind, verdict, where, a, b, detail, base_tags=()):
        self.number = number
        self.kind = kind
        self.verdict = verdict     # "diff" or "copy"
        self.where = where
        self.a = a                 # bytes, or the path of a real message
        self.b = b
        self.detail = detail
        self.tags = set(base_tags)
        self.paths = None


def generated_case(seed, number):
    entry = CATALOGUE[number % len(CATALOGUE)]
    name, verdict, need, where, fn = entry
    for attempt in range(8):
        rng = random.Random("%d/%d/%d" % (seed, number, attempt))
        base = Gen(rng).message(0, need)
        mutated = copy.deepcopy(base)
        if name in TWO_STAGE:
            state = rng.getstate()
            if fn(rng, base, "base") is None:
                continue
            rng.setstate(state)
        detail = fn(rng, mutated)
        if detail is None:
            continue
        a, b = render(base), render(mutated)
        if a == b:
            continue
        tags = set()
        if base.from_line:
            detail["first line"] = base.from_line
            if "2026" not in base.from_line:
                tags.add(FROM_LINE)
        if any(f.name == "Message-ID" and f.segments[0][1] and not f.segments[0][1].strip() for f in base.fields):
            tags.add(BLANK_ID)
        if where == "enclosed" and any(b"\0" in render(m, outer=False) for top in (base, mutated)
                                       for m, w in messages_of(top) if w == "enclosed"):
            tags.add(NUL_ENCLOSED)
        if where == "enclosed" and any(p.cte == "binary" and LONE_EOL.search(p.data) for top in (base, mutated)
                                       for m, w in messages_of(top) if w == "enclosed" for p in parts_of(m.body)):
            tags.add(BINARY_EOL)
        if any(not p.has_ct for m, _ in messages_of(base) for p in text_parts(m)):
            tags.add(NO_TYPE)
        for top in (base, mutated):
            for m, _ in messages_of(top):
                shown = [fold_ascii(f.name[0] or f.name[1]) for f in file_parts(m) if f.name and any(f.name)]
                if len(set(shown)) < len(shown):
                    tags.add(SAME_NAME)
        if name.startswith("name-"):
            names = [n for m in (base, mutated) for f in file_parts_all(m) for n in f.name if n]
            if any(any(c in SPECIALS for c in n) or n.endswith((".", " ")) for n in names):
                tags.add(SPECIAL_NAME)
            if any(len(n) > 150 for n in names):
                tags.add(LONG_NAME)
        return Case(number, name, verdict, where, a, b, detail, tags)
    return None


# --- real mail ------------------------------------------------------------------------------

REAL_KINDS = ["real-header-char", "real-body-char", "real-body-char", "copy-real-lf-line-ends",
              "copy-real-field-name-case", "copy-real-refold"]


def header_block(data):
    """The spans of the root's header fields: (name start, colon, end of field) offsets."""
    end = len(data)
    for sep in (b"\r\n\r\n", b"\n\n"):
        at = data.find(sep)
        if at >= 0:
            end = min(end, at)
    spans = []
    for m in re.finditer(rb"(?m)^([!-9;-~]+):((?:[^\r\n]*(?:\r?\n[ \t][^\r\n]*)*))", data[:end]):
        spans.append((m.start(1), m.end(1), m.end(2)))
    return spans, end


def real_case(number, real, rng):
    kind = REAL_KINDS[number % len(REAL_KINDS)]
    label, data = real[rng.randrange(len(real))]
    spans, end = header_block(data)
    if kind == "real-header-char":
        spans = [s for s in spans if not data[s[0]:s[1]].lower().startswith(b"content-")]
        if not spans:
            return None
        start, colon, stop = rng.choice(spans)
        spots = [i for i in range(colon + 1, stop) if chr(data[i]) in ALNUM]
        if not spots:
            return None
        i = rng.choice(spots)
        b = data[:i] + other_char(rng, chr(data[i])).encode() + data[i + 1:]
        return Case(number, kind, "diff", "real", label, b, {"field": data[start:colon].decode("latin-1")})
    if kind == "real-body-char":
        spots = [i for i in range(end, len(data)) if chr(data[i]) in ALNUM]
        if not spots:
            return None
        i = rng.choice(spots)
        b = data[:i] + other_char(rng, chr(data[i])).encode() + data[i + 1:]
        return Case(number, kind, "diff", "real", label, b, {"offset": i})
    if kind == "copy-real-lf-line-ends":
        b = data.replace(b"\r\n", b"\n") if b"\r\n" in data else data.replace(b"\n", b"\r\n")
        return Case(number, kind, "copy", "real", label, b, {})
    if kind == "copy-real-field-name-case":
        if not spans:
            return None
        start, colon, stop = rng.choice(spans)
        name = data[start:colon]
        new = rng.choice([name.upper(), name.lower(), name.swapcase()])
        if new == name:
            return None
        return Case(number, kind, "copy", "real", label, data[:start] + new + data[colon:],
                    {"field": name.decode("latin-1")})
    fields = [s for s in spans if data[s[0]:s[1]].lower().decode("latin-1") in
              ("from", "to", "cc", "date", "message-id", "references", "in-reply-to", "reply-to")]
    if not fields:
        return None
    start, colon, stop = rng.choice(fields)
    value = data[colon + 1:stop].decode("latin-1")
    runs = wsp_runs(value)
    if not runs:
        return None
    i, j = rng.choice(runs)
    if re.search(r"\r?\n", value[max(0, i - 2):j + 1]):
        return None
    value = value[:i] + rng.choice(FWS) + value[j:]
    if b"\r\n" not in data:
        value = value.replace("\r\n", "\n")
    return Case(number, kind, "copy", "real", label,
                data[:colon + 1] + value.encode("latin-1") + data[stop:],
                {"field": data[start:colon].decode("latin-1")})


# --- running the program ----------------------------------------------------------------------

KEY_FIELDS = ("headers", "attachments", "text", "folder", "key", "digest")


def run_keys(tool, profile_dir, paths):
    if not paths:
        return {}
    out = subprocess.run([tool, "--settings", os.path.join(profile_dir, "settings.ini")] + paths,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode("utf-8", "replace")
    results, current, values = {}, None, {}
    for line in out.split("\n"):
        if line and not line.startswith(" "):
            current, values = line, {}
            results[current] = values
        elif current is not None and ":" in line:
            k, v = line.strip().split(":", 1)
            values[k] = v.strip()
    keyed = {}
    for path, values in results.items():
        if values.get("error"):
            keyed[path] = ("error", values["error"])
        elif all(k in values for k in KEY_FIELDS):
            keyed[path] = tuple(values[k] for k in KEY_FIELDS)
        else:
            keyed[path] = ("error", "no output")
    return keyed


# --- the run --------------------------------------------------------------------------------

VERDICTS = {
    "DIFF-LOST": "a difference in a compared region keyed alike",
    "LEFT-OUT-CHANGED": "a difference in a region the settings leave out changed the key",
    "COPY-MISSED": "a copy keyed otherwise",
    "REFUSED": "the program did not key a message the settings give something to be keyed by",
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", required=True, help="the build folder (tools/prvx-key in it)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cases", type=int, default=3000)
    parser.add_argument("--case", type=int, action="append", help="run only this case number (again)")
    parser.add_argument("--real-share", type=float, default=0.3, help="the share of cases from real mail")
    parser.add_argument("--extra-profiles", type=int, default=6,
                        help="profiles drawn from the seed besides the fixed covering ones")
    parser.add_argument("--corpus", default=os.environ.get("PRVX_TEST_MAIL") or
                        os.path.expanduser("~/.cache/parvex-test-mail"))
    parser.add_argument("--no-real", action="store_true")
    parser.add_argument("--keep", help="the folder failing cases are kept in (default: a new one)")
    parser.add_argument("--show", type=int, default=2, help="cases shown per failing class")
    parser.add_argument("--profiles-per-case", type=int, default=8,
                        help="profiles each case is keyed under: the defaults and a draw of the others (0: all)")
    parser.add_argument("--jobs", type=int, default=2)
    options = parser.parse_args()
    started = time.time()
    tool = os.path.join(options.bin, "tools", "prvx-key")
    if not os.access(tool, os.X_OK):
        print("no %s: build the tool first" % tool)
        return 1

    real, missing = [], []
    if not options.no_real:
        real, missing = md.real_messages(options.corpus)
    store = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "store")
    for path in sorted(glob.glob(os.path.join(store, "*.eml"))):
        with open(path, "rb") as f:
            real.append(("store/" + os.path.basename(path), f.read()))
    ci = os.environ.get("CI", "").lower() not in ("", "0", "false", "no")

    work = tempfile.mkdtemp(prefix="key-mutation-")
    try:
        return run(options, tool, real, missing, ci, work, started)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(options, tool, real, missing, ci, work, started):
    seed = options.seed
    profiles = make_profiles(seed, options.extra_profiles)
    names = [profile_name(p) for p in profiles]
    for name, p in zip(names, profiles):
        write_profile(os.path.join(work, "profiles", name), p)
    numbers = options.case or list(range(options.cases))
    cases, dropped = [], collections.Counter()
    real_paths = {}
    os.makedirs(os.path.join(work, "cases"), exist_ok=True)
    os.makedirs(os.path.join(work, "real"), exist_ok=True)
    views = {}

    def view(key, data):
        if key not in views:
            try:
                views[key] = view_of(data)
            except Exception as e:  # Python cannot read it
                views[key] = e
        return views[key]

    real_by_label = dict(real)
    for number in numbers:
        rng = random.Random("%d/real/%d" % (seed, number))
        from_real = real and rng.random() < options.real_share and not options.no_real
        case = real_case(number, real, rng) if from_real else generated_case(seed, number)
        if case is None:
            dropped["no such region in the base"] += 1
            continue
        a_data = real_by_label[case.a] if from_real else case.a
        va = view(case.a if from_real else ("a", number), a_data)
        vb = view(("b", number), case.b)
        if isinstance(va, Exception) or isinstance(vb, Exception):
            dropped["Python cannot read the message"] += 1
            continue
        ra, rb = va.regions(), vb.regions()
        changed = {k for k in set(ra) | set(rb) if ra.get(k) != rb.get(k)}
        if case.verdict == "copy":
            if changed:
                dropped["a copy Python reads otherwise"] += 1
                continue
        else:
            if not changed:
                dropped["a change Python reads as none"] += 1
                continue
            if len(changed) > (2 if case.kind == "text-split" else 1):
                dropped["a change Python reads in more than one region"] += 1
                continue
            if changed & (va.unsure | vb.unsure):
                dropped["a change in a part whose reading the judge leaves open"] += 1
                continue
            if from_real and va.named_text:
                dropped["a message with a named text part (a text or a file, as a reader likes)"] += 1
                continue
            if case.kind == "real-body-char" and va.heads != vb.heads:
                # a part's header line: where its fields end and which they are, readers differ on
                dropped["a change in a part's header fields"] += 1
                continue
            if from_real:
                (region, _), = [(k[0], k[1]) for k in sorted(changed)][:1]
                case.kind = {"h": "real-header-char", "p": "real-text-char", "t": "real-html-char",
                             "f": "real-file-char"}[region]
                if region == "f":
                    fa, fb = ra.get(sorted(changed)[0]), rb.get(sorted(changed)[0])
                    if fa and fb and fa[0] != fb[0]:
                        case.kind = "real-file-name-char"
                    elif fa and isinstance(fa[1], tuple) and fa[1][:1] == ("message",):
                        case.kind = "real-enclosed-char"
                case.detail["region"] = "%s%d" % sorted(changed)[0]
        if from_real:
            if case.a not in real_paths:
                path = os.path.join(work, "real", "r%04d.eml" % len(real_paths))
                with open(path, "wb") as f:
                    f.write(real_by_label[case.a])
                real_paths[case.a] = path
            a_path = real_paths[case.a]
            case.detail["message"] = case.a
        else:
            a_path = os.path.join(work, "cases", "%06d-a.eml" % number)
            with open(a_path, "wb") as f:
                f.write(case.a)
        b_path = os.path.join(work, "cases", "%06d-b.eml" % number)
        with open(b_path, "wb") as f:
            f.write(case.b)
        # which text versions the message has (the setting chooses between two): a class of its
        # own where the texts are the region changed, and where the program refuses a message
        plain = has_text(t for t in va.plain) or has_text(t for t in vb.plain) or bool(va.unsure)
        html = has_text(t for t, _ in va.html) or has_text(t for t, _ in vb.html)
        case.versions = None if plain == html else PLAIN_ONLY if plain else HTML_ONLY
        case.paths = (a_path, b_path)
        # the defaults and a draw of the other profiles (all with --profiles-per-case 0)
        others = list(range(1, len(profiles)))
        if 0 < options.profiles_per_case < len(profiles):
            others = rng.sample(others, options.profiles_per_case - 1)
        case.profiles = [0] + sorted(others)
        case.views = (va, vb)
        case.a_data = a_data
        cases.append(case)
    views.clear()
    prepared = time.time()

    wanted = collections.defaultdict(set)
    for c in cases:
        for k in c.profiles:
            wanted[names[k]].update(c.paths)
    with ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        keyed = dict(zip(names, pool.map(
            lambda name: run_keys(tool, os.path.join(work, "profiles", name), sorted(wanted[name])), names)))
    run_done = time.time()

    checks = collections.Counter()
    failures = collections.defaultdict(list)   # class -> [(case, profile)]
    checked_profiles = collections.defaultdict(set)
    for case in cases:
        va, vb = case.views
        cls_tail = "%s @ %s" % (case.kind, case.where)
        if cause(case):
            cls_tail += " (%s)" % cause(case)
        for k in case.profiles:
            name, p = names[k], profiles[k]
            ma, mb = material(va, p), material(vb, p)
            if ma is None or mb is None or ma == "refused" or mb == "refused":
                continue
            if va.unsure or vb.unsure or any(va.cids) or any(vb.cids):
                # a part the judge reads neither as a text nor as a file for sure, or a picture
                # an HTML text shows: the check counts where both readings agree
                ta, tb = material(va, p, unsure_as_text=True), material(vb, p, unsure_as_text=True)
                fa, fb = material(va, p, shown_by_file=True), material(vb, p, shown_by_file=True)
                if any(m is None or m == "refused" for m in (ta, tb, fa, fb)) or \
                        (ta == tb) != (ma == mb) or (fa == fb) != (ma == mb):
                    continue
            ka, kb = keyed[name].get(case.paths[0]), keyed[name].get(case.paths[1])
            if ka is None or kb is None:
                continue
            checks[case.kind] += 1
            expect_same = ma == mb
            if ka[0] == "error" or kb[0] == "error":
                verdict = "REFUSED"
                error = ka[1] if ka[0] == "error" else kb[1]
                # a message is refused for what it has, not for the change
                tag = cause(case, refused=True)
                failures["REFUSED \"%s\"%s" % (error, " (%s)" % tag if tag else "")].append((case, name, (ka, kb)))
                continue
            elif expect_same and ka != kb:
                verdict = "COPY-MISSED" if case.verdict == "copy" else "LEFT-OUT-CHANGED"
            elif not expect_same and ka == kb:
                verdict = "DIFF-LOST"
            else:
                checked_profiles["%s %s" % ("same" if expect_same else "differ", cls_tail)].add(name)
                continue
            cls = "%s %s" % (verdict, cls_tail)
            failures[cls].append((case, name, (ka, kb)))
            checked_profiles["%s %s" % ("same" if expect_same else "differ", cls_tail)].add(name)

    return report(options, seed, profiles, names, cases, dropped, checks, failures, checked_profiles,
                  real, missing, ci, work, (started, prepared, run_done))


def common_settings(failed, profiles_by_name, checked):
    """The settings every failing profile shares that not every checked one does."""
    out = []
    for name, values in FACTORS:
        got = {profiles_by_name[n][name] for n in failed}
        had = {profiles_by_name[n][name] for n in checked}
        if got != had:
            out.append("%s=%s" % (name, "|".join(str(v) for v in sorted(got))))
    return ", ".join(out) or "any of the checked settings"


def report(options, seed, profiles, names, cases, dropped, checks, failures, checked_profiles,
           real, missing, ci, work, times):
    started, prepared, run_done = times
    by_name = dict(zip(names, profiles))
    total = sum(checks.values())
    n_real = sum(1 for c in cases if c.where == "real")
    print("Seed %d: %d cases judged (%d generated, %d from %d real messages), %d setting profiles, "
          "%d checks" % (seed, len(cases), len(cases) - n_real, n_real, len(real), len(profiles), total))
    print("Time: %.1f s preparing and judging, %.1f s keying, %.1f s in all"
          % (prepared - started, run_done - prepared, time.time() - started))
    if dropped:
        print("Dropped (the judge could not hold the program to them): " +
              ", ".join("%s %d" % kv for kv in sorted(dropped.items())))
    failed_by_kind = collections.Counter(c.kind for items in failures.values() for c, _, _ in items)
    print("Checks per mutation kind (failed of checked):")
    for kind in sorted(checks):
        print("  %-32s %6d of %6d" % (kind, failed_by_kind.get(kind, 0), checks[kind]))
    if not failures:
        print("Every check holds.")
    keep = options.keep or tempfile.mkdtemp(prefix="key-mutation-kept-")
    for cls in sorted(failures):
        items = failures[cls]
        verdict = cls.split(" ", 1)[0]
        side = "same" if verdict in ("COPY-MISSED", "LEFT-OUT-CHANGED") else "differ"
        checked = checked_profiles.get("%s %s" % (side, cls.split(" ", 1)[1]), set())
        if verdict == "REFUSED":
            checked = set(names)
        failed = {name for _, name, _ in items}
        case_numbers = sorted({c.number for c, _, _ in items})
        print("\n%s: %s" % (cls, VERDICTS[verdict]))
        print("  %d checks in %d cases; in %d of %d profiles checked; where %s"
              % (len(items), len(case_numbers), len(failed), len(checked),
                 common_settings(failed, by_name, checked)))
        details = collections.Counter()
        for c, _, _ in items:
            for k, v in c.detail.items():
                if k not in ("offset", "message", "region", "name"):
                    details["%s=%s" % (k, v)] += 1
        if verdict == "REFUSED":
            details.update("kind=" + c.kind for c, _, _ in items)
        if details:
            print("  details: " + ", ".join("%s (%d)" % kv for kv in details.most_common(8)))
        shown = 0
        for c, name, (ka, kb) in items:
            if shown >= options.show:
                break
            folder = os.path.join(keep, "case-%06d" % c.number)
            if not os.path.isdir(folder):
                os.makedirs(folder)
                with open(os.path.join(folder, "a.eml"), "wb") as f:
                    f.write(c.a_data)
                with open(os.path.join(folder, "b.eml"), "wb") as f:
                    f.write(c.b)
            profile_folder = os.path.join(keep, "profiles", name)
            if not os.path.isdir(profile_folder):
                write_profile(profile_folder, by_name[name])
            shown += 1
            print("  case %d under %s: %s" % (c.number, name, ", ".join("%s=%s" % kv for kv in c.detail.items())))
            print("    a %s\n    b %s" % (ka, kb))
            print("    prvx-key --settings %s/settings.ini %s/a.eml %s/b.eml" % (profile_folder, folder, folder))
            print("    again: %s --bin %s --seed %d --case %d" % (sys.argv[0], options.bin, seed, c.number))
    if failures:
        print("\nKept cases: %s" % keep)
    elif not options.keep:
        shutil.rmtree(keep, ignore_errors=True)
    if failures:
        print("\n%d failing classes" % len(failures))
        return 1
    for source in missing:
        print("No real mail of %s under %s" % (source, options.corpus))
    if missing and not options.no_real:
        if ci:
            print("CI installs every source of real mail: failing.")
            return 1
        print("Run scripts/install-deps.sh to unpack the real mail.")
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main())
