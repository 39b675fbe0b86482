#!/usr/bin/env python3
"""A generated store scanned under random comparison settings, every answer held against an
independent model of what the settings compare.

The store: distinct messages; copies under every change the message reader makes equal (line
ends, Base64 and quoted-printable line lengths, a text part re-encoded inside a multipart message,
a field folded with a tab instead of a blank, no blank after a field's colon, uncompared fields
moved); near-copies (one byte, one word, the date, one attachment changed); bodies of equal CRC-32
and length (found by a birthday search), each with copies; and message files whose names hold
bytes that are not UTF-8, line breaks, tabs and other controls.

The model reads every file with Python's email package (compat32) and compares, per the settings,
the root's header fields (name as written and value, continuation lines joined by CR LF TAB), the
attachments (name and decoded content), the plain and HTML bodies (decoded text, lines ended by
CR LF; the line break before a boundary line belongs to that line), or the Message-Id. Files of
equal material are one group; each group of n files in a scan must give n - 1 duplicates, each
paired with another file of its group, and no file outside every group may be paired.

usage: generated_store_check.py --bin BUILD_DIR [--seed N] [--messages N] [--draws N] [--keep DIR]
The environment variable PRVX_GENERATED_SEED overrides the seed. Exit 0 when every scan agrees.
"""
import argparse
import base64
import email
import email.policy
import glob
import os
import quopri
import random
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

CRLF = "\r\n"
WORDS = ("report figures meeting invoice holiday project budget minutes agenda draft review "
         "schedule notes summary update offer order delivery payment contract question answer "
         "travel lunch office printer server backup release ticket").split()
ACCENTED = ["café", "Grüße", "niño", "façade", "Ærø", "Zürich"]
NAMES = ["Ann <ann@example.com>", "Bob <bob@example.org>", "Carla <carla@example.net>",
         "Dieter <dieter@example.de>", "Eve <eve@example.com>"]


# --- message structures and their renderings ---------------------------------------------------

def words(rng, count):
    return " ".join(rng.choice(WORDS) for _ in range(count))


def new_message(rng, number):
    """A message structure: fields, shape, texts, attachments."""
    shape = rng.choice(["plain", "plain", "html", "alt", "mixed", "mixed"])
    charset = rng.choice(["us-ascii", "utf-8", "utf-8", "iso-8859-1"])
    lines = []
    for _ in range(rng.randint(1, 6)):
        line = words(rng, rng.randint(2, 14))
        if charset != "us-ascii" and rng.random() < 0.4:
            line += " " + rng.choice(ACCENTED)
        lines.append(line)
    plain = CRLF.join(lines) + CRLF
    html = "<html><body>" + "".join("<p>%s</p>" % l for l in lines) + "</body></html>" + CRLF
    attachments = []
    if shape == "mixed":
        for index in range(rng.randint(1, 2)):
            size = rng.randint(40, 700)
            data = bytes(rng.randrange(256) for _ in range(size))
            attachments.append(("file%d-%d.bin" % (number, index), data))
    subject = words(rng, rng.randint(1, 12)).capitalize()
    fields = [("From", rng.choice(NAMES)), ("To", rng.choice(NAMES)), ("Subject", subject),
              ("Date", "Tue, %02d Mar 2021 %02d:%02d:00 +0000" % (rng.randint(1, 28), rng.randint(0, 23),
                                                                     rng.randint(0, 59)))]
    if rng.random() < 0.85:
        fields.append(("Message-ID", "<gen%d.%d@example.com>" % (number, rng.randrange(10 ** 6))))
    if rng.random() < 0.5:
        fields.append(("X-Mailer", "Generator %d" % rng.randint(1, 9)))
    if rng.random() < 0.5:
        fields.append(("X-Spam-Score", "%d.%d" % (rng.randint(0, 9), rng.randint(0, 9))))
    fields.append(("MIME-Version", "1.0"))
    return {
        "fields": fields, "shape": shape, "charset": charset, "plain": plain, "html": html,
        "attachments": attachments, "boundary": "b%d_%d" % (number, rng.randrange(10 ** 6)),
    }


def default_form(message):
    """How a structure is written: each text part's transfer encoding and line lengths, line ends."""
    single = message["shape"] in ("plain", "html")
    ascii_only = message["charset"] == "us-ascii"
    return {
        "eol": CRLF,
        "plain_cte": "7bit" if ascii_only else "quoted-printable",
        "html_cte": "7bit" if ascii_only else "quoted-printable",
        "qp_width": 76, "b64_width": 76, "fold": " ", "colon_blank": True, "moved": False,
        "single": single,
    }


def encode_text(text, charset, cte, form):
    data = text.encode(charset)
    if cte == "base64":
        flat = base64.b64encode(data).decode("ascii")
        width = form["b64_width"]
        return CRLF.join(flat[i:i + width] for i in range(0, len(flat), width)) + CRLF
    if cte == "quoted-printable":
        out = []
        for line in data.split(b"\r\n")[:-1]:
            encoded = ""
            for index, byte in enumerate(line):
                trailing_blank = byte in (0x20, 0x09) and index == len(line) - 1
                piece = chr(byte) if 33 <= byte <= 126 and byte != 61 or (byte == 32 and not trailing_blank) \
                    else "=%02X" % byte
                encoded += piece
            # soft line breaks at the form's width (never inside an escape)
            width = form["qp_width"]
            while len(encoded) > width:
                cut = width - 1
                while encoded[cut - 2:cut].find("=") >= 0 and cut > 3:
                    cut -= 1
                out.append(encoded[:cut] + "=")
                encoded = encoded[cut:]
            out.append(encoded)
        return CRLF.join(out) + CRLF
    return text if charset == "us-ascii" else data.decode(charset)


def text_part(kind, message, form):
    cte = form[kind + "_cte"]
    body = encode_text(message[kind], message["charset"], cte, form)
    head = ["Content-Type: text/%s; charset=%s" % (kind if kind == "html" else "plain", message["charset"]),
            "Content-Transfer-Encoding: " + cte]
    return head, body


def render(message, form):
    """The message file's bytes."""
    fields = list(message["fields"])
    if form["moved"]:
        # The uncompared-looking fields go elsewhere in the header block.
        moving = [f for f in fields if f[0].startswith("X-")]
        fields = [f for f in fields if not f[0].startswith("X-")]
        for field in moving:
            fields.insert(form["moved_at"] % (len(fields) + 1), field)
    head = []
    for name, value in fields:
        if name == "Subject" and len(value) > 30 and form["fold"] != " ":
            cut = value.rfind(" ", 0, 30)
            if cut > 0:
                value = value[:cut] + CRLF + form["fold"] + value[cut + 1:]
        elif name == "Subject" and len(value) > 30:
            cut = value.rfind(" ", 0, 30)
            if cut > 0:
                value = value[:cut] + CRLF + " " + value[cut + 1:]
        head.append(name + (": " if form["colon_blank"] else ":") + value)
    shape = message["shape"]
    boundary = message["boundary"]
    body = []
    if shape in ("plain", "html"):
        part_head, part_body = text_part(shape, message, form)
        head.extend(part_head)
        text = CRLF.join(head) + CRLF + CRLF + part_body
    else:
        alt = "alt_" + boundary
        if shape == "alt":
            head.append('Content-Type: multipart/alternative; boundary="%s"' % alt)
        else:
            head.append('Content-Type: multipart/mixed; boundary="%s"' % boundary)
        inner = []
        for kind in ("plain", "html"):
            part_head, part_body = text_part(kind, message, form)
            # The line break before the next boundary line is that line's (RFC 2046): a text written
            # as it is takes one more, Base64 data ends its last line with it.
            if form[kind + "_cte"] != "base64":
                part_body += CRLF
            inner.append("--" + alt + CRLF + CRLF.join(part_head) + CRLF + CRLF + part_body)
        alternative = "".join(inner) + "--" + alt + "--" + CRLF
        if shape == "alt":
            text = CRLF.join(head) + CRLF + CRLF + alternative
        else:
            parts = ["--" + boundary + CRLF + 'Content-Type: multipart/alternative; boundary="%s"' % alt +
                     CRLF + CRLF + alternative]
            for name, data in message["attachments"]:
                flat = base64.b64encode(data).decode("ascii")
                width = form["b64_width"]
                encoded = CRLF.join(flat[i:i + width] for i in range(0, len(flat), width)) + CRLF
                parts.append("--" + boundary + CRLF + 'Content-Type: application/octet-stream; name="%s"' % name +
                             CRLF + 'Content-Disposition: attachment; filename="%s"' % name + CRLF +
                             "Content-Transfer-Encoding: base64" + CRLF + CRLF + encoded)
            text = CRLF.join(head) + CRLF + CRLF + "".join(parts) + "--" + boundary + "--" + CRLF
    data = text.encode("utf-8") if message["charset"] != "iso-8859-1" else text.encode("iso-8859-1")
    if form["eol"] != CRLF:
        data = data.replace(b"\r\n", b"\n")
    return data


def equal_forms(rng, message):
    """Forms the reader reads as the default form: each a change of one kind."""
    base = default_form(message)
    forms = []
    change = dict(base, eol="\n")
    forms.append(("LF line ends", change))
    forms.append(("Base64 lines of 64", dict(base, b64_width=64,
                                            plain_cte="base64" if not base["single"] else base["plain_cte"])))
    if not base["single"]:
        other = rng.choice(["base64", "quoted-printable"])
        forms.append(("HTML part re-encoded " + other, dict(base, html_cte=other)))
        forms.append(("plain part re-encoded base64", dict(base, plain_cte="base64", b64_width=rng.choice([60, 72, 76]))))
    if base["plain_cte"] == "quoted-printable" or base["html_cte"] == "quoted-printable":
        forms.append(("quoted-printable lines of 40", dict(base, qp_width=40)))
    forms.append(("folded with a tab", dict(base, fold="\t")))
    forms.append(("no blank after the colon", dict(base, colon_blank=False)))
    forms.append(("fields moved", dict(base, moved=True, moved_at=rng.randrange(9))))
    return forms


def near_copies(rng, message):
    """Structures that differ from the message in one small thing."""
    out = []
    changed = dict(message)
    text = message["plain"]
    at = rng.randrange(len(text) - 2)
    while text[at] in "\r\n":
        at = rng.randrange(len(text) - 2)
    replacement = "x" if text[at] != "x" else "y"
    changed["plain"] = text[:at] + replacement + text[at + 1:]
    changed["html"] = message["html"]
    out.append(("one byte of the plain text", changed))
    changed = dict(message, plain=message["plain"].replace(" ", " extra ", 1),
                   html=message["html"].replace(" ", " extra ", 1))
    out.append(("one word more", changed))
    fields = [(n, v.replace("2021", "2022") if n == "Date" else v) for n, v in message["fields"]]
    out.append(("another date", dict(message, fields=fields)))
    if message["attachments"]:
        name, data = message["attachments"][0]
        flipped = bytes([data[0] ^ 1]) + data[1:]
        out.append(("one attachment byte", dict(message, attachments=[(name, flipped)] + message["attachments"][1:])))
        out.append(("attachment renamed", dict(message, attachments=[("other-" + name, data)] +
                                               message["attachments"][1:])))
    return out


def crc_twins(rng):
    """Two equal-length texts of equal CRC-32: any common prefix and suffix keep them equal."""
    seen = {}
    letters = "abcdefghijklmnopqrstuvwxyz"
    while True:
        token = "".join(rng.choice(letters) for _ in range(12))
        crc = zlib.crc32(token.encode("ascii"))
        if crc in seen and seen[crc] != token:
            return seen[crc], token
        seen[crc] = token


# --- the model ----------------------------------------------------------------------------------

def unfold(value):
    # A continuation line joins its field after CR LF TAB, less its first blank or tab.
    return re.sub(r"\r?\n[ \t]", "\r\n\t", value)


def decoded_text(part):
    raw = part.get_payload(decode=True) or b""
    charset = part.get_content_charset() or "us-ascii"
    try:
        text = raw.decode(charset)
    except (LookupError, UnicodeDecodeError):
        text = raw.decode("latin-1")
    return re.sub(r"(?<!\r)\n", "\r\n", text)


def read_file(data):
    """What the model compares of one file: header fields, texts, attachments, Message-Id."""
    msg = email.message_from_bytes(data, policy=email.policy.compat32)
    fields = [(name, unfold(value)) for name, value in msg._headers]
    plain, html, attachments = "", "", []
    for part in msg.walk():
        if part.is_multipart():
            continue
        filename = part.get_filename()
        if filename is not None:
            attachments.append((filename, part.get_payload(decode=True) or b""))
        elif part.get_content_type() == "text/plain":
            plain += decoded_text(part)
        elif part.get_content_type() == "text/html":
            html += decoded_text(part)
    message_id = ""
    for name, value in fields:
        if name.lower() == "message-id":
            message_id = value
    return {"fields": fields, "plain": plain, "html": html, "attachments": attachments, "message_id": message_id}


def material(read, s, folder):
    """The compared material under settings s, or None when the file is not keyed."""
    headers_list = [n.lower() for n in s["headers_list"]]
    attachments_list = [n.lower() for n in s["attachments_list"]]
    compared = False
    key = []
    if s["HeadersCompare"] != 3:
        chosen = []
        for name, value in read["fields"]:
            listed = name.lower() in headers_list
            if (s["HeadersCompare"] == 2 and not listed) or (s["HeadersCompare"] == 1 and listed):
                continue
            chosen.append((name if s["HeaderCriteria"] in (1, 2) else None,
                           value if s["HeaderCriteria"] in (0, 2) else None))
        key.append(("headers", tuple(chosen)))
        compared = compared or bool(chosen)
    if s["AttachmentsCompare"] != 3:
        chosen = []
        for name, data in read["attachments"]:
            listed = name.lower() in attachments_list
            if (s["AttachmentsCompare"] == 2 and not listed) or (s["AttachmentsCompare"] == 1 and listed):
                continue
            chosen.append((name if s["AttachmentCriteria"] in (1, 2) else None,
                           data if s["AttachmentCriteria"] in (0, 2) else None))
        key.append(("attachments", tuple(chosen)))
        compared = compared or bool(chosen)
    if s["Method"] == 1 and read["message_id"]:
        key.append(("message-id", read["message_id"]))
        compared = True
    elif s["Method"] == 0 or s["AlternativeCriteriaLight"] == 1:
        texts = []
        for kind, wanted in (("plain", (0, 2)), ("html", (1, 2))):
            if s["TextPartsCompare"] not in wanted:
                continue
            text = read[kind]
            if s["TrimTextLeading"]:
                text = text.lstrip(" \t\r\n\v\f")
            if s["TrimTextTrailing"]:
                text = text.rstrip(" \t\r\n\v\f")
            texts.append(text)
        key.append(("texts", tuple(texts)))
        compared = compared or any(texts)
    else:
        return None  # no Message-Id
    if not compared:
        return None
    if not s["CrossFoldersComparison"]:
        key.append(("folder", folder))
    return tuple(key)


# --- the store and the scans --------------------------------------------------------------------

def line_safe(path_bytes):
    """The scan tool's form of a path: controls by their code, bytes that are not UTF-8 as \\xNN."""
    text = path_bytes.decode("utf-8", "surrogateescape")
    out = []
    for c in text:
        code = ord(c)
        if 0xDC80 <= code <= 0xDCFF:
            out.append("\\x%02X" % (code - 0xDC00))
        elif code < 0x20 or 0x7F <= code <= 0x9F or code in (0x2028, 0x2029):
            out.append("\\u%04X" % code)
        else:
            out.append(c)
    return "".join(out)


ODD_NAMES = [b"caf\xe9 ", b"bad\xff\xfe", b"line\r\nbreak", b"tab\there", b"nel\xc2\x85x", b"sep\xe2\x80\xa8x",
             b"\xed\xa0\x80surrogate", b"Gr\xc3\xbc\xc3\x9fe"]


def build_store(rng, count, work):
    """Writes the source folders; returns the list of (folder, source name, description)."""
    families = []
    files = []  # (folder, bytes, description)
    folders = ["Gen1", "Gen2"]
    number = 0
    while len(files) < count:
        number += 1
        message = new_message(rng, number)
        form = default_form(message)
        folder = rng.choice(folders)
        files.append((folder, render(message, form), "message %d" % number))
        roll = rng.random()
        if roll < 0.55:
            forms = equal_forms(rng, message)
            for label, other in rng.sample(forms, rng.randint(1, min(3, len(forms)))):
                copy_folder = folder if rng.random() < 0.8 else rng.choice(folders)
                files.append((copy_folder, render(message, other), "message %d, %s" % (number, label)))
        elif roll < 0.8:
            for label, changed in rng.sample(near_copies(rng, message), 2):
                files.append((folder, render(changed, form), "message %d, %s" % (number, label)))
                if rng.random() < 0.3:
                    files.append((folder, render(changed, form), "message %d, %s, copy" % (number, label)))
        else:
            files.append((folder, render(message, form), "message %d, byte copy" % number))
    # Bodies of equal CRC-32 and length, each with a copy: equal keys, different material.
    first, second = crc_twins(rng)
    twin = new_message(rng, number + 1)
    twin["shape"], twin["charset"] = "plain", "us-ascii"
    prefix = words(rng, 3)
    for token, label in ((first, "twin A"), (second, "twin B"), (second, "twin B, copy"), (first, "twin A, copy")):
        files.append(("Gen1", render(dict(twin, plain=prefix + " " + token + CRLF), default_form(twin)), label))
    layout = []
    for folder in folders:
        os.makedirs(os.path.join(work, "src", folder), exist_ok=True)
    counters = {f: 0 for f in folders}
    for folder, data, description in files:
        counters[folder] += 1
        name = "m%06d.eml" % counters[folder]
        with open(os.path.join(work, "src", folder, name), "wb") as out:
            out.write(data)
        layout.append((folder, name, description))
    return folders, layout


def tool_env(work):
    env = dict(os.environ)
    env.update(HOME=work + "/home", XDG_DATA_HOME=work + "/home/.local/share", XDG_CONFIG_HOME=work + "/home/.config",
               XDG_CACHE_HOME=work + "/home/.cache", TMPDIR=work + "/tmp", LANG="C.UTF-8", TZ="UTC")
    env.pop("PRVX_PLATFORM_ROOT", None)
    for d in ("home/.local/share", "home/.config", "home/.cache", "tmp"):
        os.makedirs(os.path.join(work, d), exist_ok=True)
    return env


def random_settings(rng, header_names, attachment_names):
    s = {
        "Method": rng.choice([0, 0, 0, 1]), "HeadersCompare": rng.randrange(4), "HeaderCriteria": rng.randrange(3),
        "AttachmentsCompare": rng.randrange(4), "AttachmentCriteria": rng.randrange(3),
        "TextPartsCompare": rng.randrange(3), "TrimTextLeading": rng.randrange(2), "TrimTextTrailing": rng.randrange(2),
        "AlternativeCriteriaLight": rng.randrange(2), "CrossFoldersComparison": rng.randrange(2),
    }
    s["headers_list"] = rng.sample(header_names, rng.randint(0, min(4, len(header_names))))
    s["headers_list"] = [n.upper() if rng.random() < 0.3 else n for n in s["headers_list"]]
    s["attachments_list"] = rng.sample(attachment_names, rng.randint(0, min(6, len(attachment_names))))
    return s


FIXED_SETTINGS = [
    # everything compared within each folder (where a size short-cut once skipped copies)
    dict(Method=0, HeadersCompare=0, HeaderCriteria=2, AttachmentsCompare=0, AttachmentCriteria=2,
         TextPartsCompare=2, TrimTextLeading=0, TrimTextTrailing=0, AlternativeCriteriaLight=0,
         CrossFoldersComparison=0, headers_list=[], attachments_list=[]),
    # the texts alone, plain only: the CRC twins' keys are equal
    dict(Method=0, HeadersCompare=3, HeaderCriteria=2, AttachmentsCompare=3, AttachmentCriteria=2,
         TextPartsCompare=0, TrimTextLeading=0, TrimTextTrailing=0, AlternativeCriteriaLight=0,
         CrossFoldersComparison=1, headers_list=[], attachments_list=[]),
    # the usual fields by name and content, both texts, all attachments
    dict(Method=0, HeadersCompare=2, HeaderCriteria=2, AttachmentsCompare=0, AttachmentCriteria=2,
         TextPartsCompare=2, TrimTextLeading=0, TrimTextTrailing=0, AlternativeCriteriaLight=0,
         CrossFoldersComparison=1, headers_list=["From", "Subject", "To", "Date", "Message-ID"],
         attachments_list=[]),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", required=True, help="the build folder (holding tools/prvx-scan)")
    parser.add_argument("--seed", type=int, default=93)
    parser.add_argument("--messages", type=int, default=300)
    parser.add_argument("--draws", type=int, default=12, help="random settings drawn, beside the fixed ones")
    parser.add_argument("--keep", help="work in this folder and keep it")
    options = parser.parse_args()
    seed = int(os.environ.get("PRVX_GENERATED_SEED", options.seed))
    rng = random.Random(seed)
    work = options.keep or tempfile.mkdtemp(prefix="prvx-generated-")
    if options.keep:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
    try:
        return run(options, seed, rng, work)
    finally:
        if not options.keep:
            shutil.rmtree(work, ignore_errors=True)


def run(options, seed, rng, work):
    env = tool_env(work)
    folders, layout = build_store(rng, options.messages, work)
    root = work + "/root"
    demo = [options.bin + "/tools/prvx-demo", root]
    for folder in folders:
        demo += ["--import", "%s=%s" % (folder, os.path.join(work, "src", folder))]
    subprocess.run(demo, env=env, check=True, stdout=subprocess.DEVNULL)
    # The store's files in import order are the sources in name order.
    files = {}  # native path -> (folder, description, bytes)
    for folder in folders:
        store_folder = [p for p in glob.glob(root + "/**/" + folder, recursive=True) if os.path.isdir(p)][0]
        sources = sorted(entry for entry in layout if entry[0] == folder)
        stored = sorted(os.listdir(store_folder))
        assert len(stored) == len(sources), (folder, len(stored), len(sources))
        for name, (_, source, description) in zip(stored, sources):
            path = os.path.join(store_folder, name).encode("utf-8")
            # Some files get odd names: bytes that are not UTF-8, line breaks, controls.
            if rng.random() < 0.08:
                odd = rng.choice(ODD_NAMES)
                title, _, rest = name.partition("-")
                new_path = os.path.join(store_folder.encode("utf-8"), odd + b"-" + rest.encode("ascii"))
                os.rename(path, new_path)
                path = new_path
                description += ", odd name %r" % odd
            with open(path, "rb") as source_file:
                files[path] = (folder, description, source_file.read())
    reads = {path: read_file(data) for path, (_, _, data) in files.items()}
    header_names = sorted({name for read in reads.values() for name, _ in read["fields"]})
    attachment_names = sorted({name for read in reads.values() for name, _ in read["attachments"]})
    data_folder = env["XDG_DATA_HOME"] + "/Parvex"
    os.makedirs(data_folder, exist_ok=True)
    shown = {line_safe(path): path for path in files}
    draws = list(FIXED_SETTINGS) + [random_settings(rng, header_names, attachment_names) for _ in range(options.draws)]
    failures = 0
    for number, s in enumerate(draws):
        with open(data_folder + "/Headers.lst", "w", newline="") as out:
            out.write("".join(n + "\r\n" for n in s["headers_list"]))
        with open(data_folder + "/Attachments.lst", "w", newline="") as out:
            out.write("".join(n + "\r\n" for n in s["attachments_list"]))
        log = data_folder + "/Errors.log"
        if os.path.exists(log):
            os.remove(log)
        command = [options.bin + "/tools/prvx-scan", "--root", root, "--action", "display", "--unthrottled"]
        for folder in folders:
            command += ["--folder", folder]
        for name, value in s.items():
            if not name.endswith("_list"):
                command += ["--set", "Settings/%s=%d" % (name, value)]
        for name in ("OriginalsHigherPriority", "OriginalsUnreadStatus", "OriginalsFlagged"):
            command += ["--set", "Settings/%s=0" % name]
        result = subprocess.run(command, env=env, capture_output=True)
        problems = []
        if result.returncode != 0:
            problems.append("prvx-scan ended with %d: %s" % (result.returncode, result.stderr[-2000:]))
        groups = {}
        for path, (folder, _, _) in files.items():
            key = material(reads[path], s, folder)
            if key is not None:
                groups.setdefault(key, []).append(path)
        group_of = {path: key for key, paths in groups.items() for path in paths}
        found = {}
        for line in result.stdout.decode("utf-8", "replace").split("\n"):
            fields = line.split("\t")
            if len(fields) == 1:
                continue
            if len(fields) != 2:
                problems.append("a line that is not two paths: %r" % line)
                continue
            duplicate, original = fields
            if duplicate not in shown or original not in shown:
                problems.append("a line names no file of the store: %r" % line)
                continue
            found[shown[duplicate]] = shown[original]
        for duplicate, original in found.items():
            if duplicate not in group_of or group_of.get(duplicate) != group_of.get(original):
                problems.append("paired, but the model says they differ:\n    %s\n    %s" % (
                    files[duplicate][1], files[original][1]))
        for key, paths in groups.items():
            paired = [p for p in paths if p in found]
            if len(paired) != len(paths) - 1:
                problems.append("a group of %d has %d duplicates: %s" % (
                    len(paths), len(paired), "; ".join(files[p][1] for p in paths)))
        if os.path.exists(log):
            text = open(log, encoding="utf-8", errors="replace").read()
            if "Loading message into the buffer failed." in text:
                problems.append("a message could not be loaded:\n" + text[:2000])
        label = ", ".join("%s=%s" % (k, v) for k, v in s.items())
        expected = sum(len(p) - 1 for p in groups.values())
        print("draw %d: %d duplicates expected, %d found%s" % (number, expected, len(found),
                                                               "" if not problems else "  MISMATCH"))
        if problems:
            failures += 1
            print("  settings:", label)
            for problem in problems[:12]:
                print("  " + problem)
    print("seed %d, %d files, %d settings: %d disagree" % (seed, len(files), len(draws), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
