#!/usr/bin/env python3
"""A generated store scanned under random comparison settings, every answer held against an
independent model of what the settings compare.

The store holds distinct messages (plain, HTML, alternative, mixed with files, related with an
inline picture, nested multiparts, an enclosed message/rfc822) and, beside them:
- copies made as relays, servers and clients make them (RFC 2045-2049, RFC 2231, RFC 5322):
  any part re-encoded between 7bit, 8bit, quoted-printable and Base64 (files too, at any depth),
  header lines folded again wherever white space allows a fold (inside quoted parameter values
  too, with a blank or a tab), parameters split into RFC 2231 continuations (and file names
  written as RFC 2231 encoded text), other boundary strings, trace fields added (Received,
  Return-Path, Delivered-To, a client's status field), LF line ends, a line end more or less
  after the closing boundary; and a few of these at once;
- near-copies that must stay apart: one byte of a text or of a file, one word, the date, a file
  renamed, a part re-encoded and changed;
- malformed structures the world sends: a multipart whose boundary line never comes or that names
  no boundary (two such messages with equal headers and other bodies), empty parts, named files
  without bytes (declared 7bit in one copy and Base64 in the other);
- bodies of equal CRC-32 and length (found by a birthday search), each with copies; and message
  files whose names hold bytes that are not UTF-8, line breaks, tabs and other controls.

The model reads every file with Python's email package alone (its modern policy, email.policy.
default: bodies decoded, parameters read as RFC 2045 and RFC 2231 write them, the store's line
ends taken as CR LF) and compares, per the settings, the root's header fields (name as written,
value unfolded, a fold's white space read as one blank; the transfer encoding is the transport's
and takes no part), the files (name and decoded content; an enclosed message by what the model
reads of it), the plain and HTML texts (decoded, lines ended by CR LF; a multipart whose parts
cannot be found is read whole as text), or the Message-Id. Files of equal material are one group;
each group of n files in a scan must give n - 1 duplicates, each paired with another file of its
group, and no file outside every group may be paired.

usage: generated_store_check.py --bin BUILD_DIR [--seed N] [--messages N] [--draws N] [--keep DIR]
The environment variable PRVX_GENERATED_SEED overrides the seed. Exit 0 when every scan agrees.
"""
import argparse
import base64
import codecs
import copy
import email
import email.policy
import email.utils
import glob
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import zlib

CRLF = "\r\n"
WORDS = ("report figures meeting invoice holiday project budget minutes agenda draft review "
         "schedule notes summary update offer order delivery payment contract question answer "
         "travel lunch office printer server backup release ticket").split()
ACCENTED = ["café", "Grüße", "niño", "façade", "Ærø", "Zürich"]
NAMES = ["Ann <ann@example.com>", "Bob <bob@example.org>", "Carla <carla@example.net>",
         "Dieter <dieter@example.de>", "Eve <eve@example.com>"]
FILE_TYPES = [("application/octet-stream", "bin"), ("application/pdf", "pdf"), ("image/png", "png"),
              ("text/plain", "txt"), ("text/csv", "csv")]


# --- message structures ----------------------------------------------------------------------
#
# A structure is a tree of nodes (dicts): "text" (kind plain or html, charset, the text with CR LF
# line ends), "file" (type, name, bytes, whether it is line text, disposition, content id),
# "multi" (subtype, boundary, children) and "enclosed" (a whole message of its own, a forwarded
# one). How a node is written (its transfer encoding, line widths, how its parameters are
# spelled; an enclosed message's own form) is its "form", which copies change.

def words(rng, count):
    return " ".join(rng.choice(WORDS) for _ in range(count))


def new_text(rng, kind, charset, lines=None):
    if lines is None:
        lines = []
        for _ in range(rng.randint(1, 6)):
            line = words(rng, rng.randint(2, 14))
            if charset != "us-ascii" and rng.random() < 0.4:
                line += " " + rng.choice(ACCENTED)
            lines.append(line)
    if kind == "html":
        text = "<html><body>" + "".join("<p>%s</p>" % l for l in lines) + "</body></html>" + CRLF
    else:
        text = CRLF.join(lines) + CRLF
    return {"node": "text", "kind": kind, "charset": charset, "text": text}


def new_file(rng, number, index, text_file=False):
    ctype, extension = rng.choice(FILE_TYPES)
    text_file = text_file or ctype.startswith("text/")
    if text_file:
        ctype, extension = ("text/plain", "txt") if rng.random() < 0.6 else ("text/csv", "csv")
        rows = [",".join(rng.choice(WORDS) for _ in range(rng.randint(1, 6))) for _ in range(rng.randint(1, 8))]
        data = (CRLF.join(rows) + (CRLF if rng.random() < 0.8 else "")).encode("ascii")
    else:
        data = bytes(rng.randrange(256) for _ in range(rng.randint(1, 600)))
    stem = "file%d-%d" % (number, index)
    if rng.random() < 0.15:
        stem = "Résumé %d-%d" % (number, index)  # a name only RFC 2231 (or raw UTF-8) can write
    elif rng.random() < 0.2:
        stem = "a rather long file name for message %d part %d of the quarterly report" % (number, index)
    return {"node": "file", "type": ctype, "name": stem + "." + extension, "data": data, "text_file": text_file,
            "disposition": "attachment", "cid": None}


def new_boundary(rng, number):
    boundary = "b%d_%d" % (number, rng.randrange(10 ** 6))
    if rng.random() < 0.25:
        boundary = "part %d of mail %d" % (rng.randrange(10 ** 6), number)  # blanks: folds inside the quotes
    return boundary


def new_message(rng, number, enclosing=True):
    """A message structure: its fields and its body tree (with enclosing, perhaps a forwarded
    message inside)."""
    shapes = ["plain", "plain", "html", "alt", "mixed", "mixed", "related", "nested", "file-only"]
    shape = rng.choice(shapes + (["enclosed", "enclosed"] if enclosing else []))
    charset = rng.choice(["us-ascii", "utf-8", "utf-8", "iso-8859-1"])
    plain = new_text(rng, "plain", charset)
    lines = [l for l in plain["text"].split(CRLF) if l]
    html = new_text(rng, "html", charset, lines)
    alt = {"node": "multi", "subtype": "alternative", "boundary": new_boundary(rng, number),
           "children": [plain, html]}
    files = [new_file(rng, number, i) for i in range(rng.randint(1, 3))]
    if shape == "plain":
        body = plain
    elif shape == "html":
        body = html
    elif shape == "alt":
        body = alt
    elif shape == "mixed":
        body = {"node": "multi", "subtype": "mixed", "boundary": new_boundary(rng, number),
                "children": [rng.choice([plain, alt])] + files}
    elif shape == "related":
        picture = new_file(rng, number, 9)
        picture.update(type="image/png", name="picture%d.png" % number, disposition="inline",
                       cid="pic%d@example.com" % number, text_file=False)
        html = dict(html, text=html["text"].replace("</body>", '<img src="cid:%s"></body>' % picture["cid"]))
        related = {"node": "multi", "subtype": "related", "boundary": new_boundary(rng, number),
                   "children": [html, picture]}
        body = {"node": "multi", "subtype": "alternative", "boundary": new_boundary(rng, number),
                "children": [plain, related]}
    elif shape == "nested":
        inner = {"node": "multi", "subtype": "mixed", "boundary": new_boundary(rng, number),
                 "children": [new_text(rng, "plain", charset)] + files[1:] + [new_file(rng, number, 7, True)]}
        body = {"node": "multi", "subtype": "mixed", "boundary": new_boundary(rng, number),
                "children": [alt, inner, files[0]]}
    elif shape == "enclosed":
        enclosed = {"node": "enclosed", "message": new_message(rng, number * 1000 + 1, enclosing=False)}
        body = {"node": "multi", "subtype": "mixed", "boundary": new_boundary(rng, number),
                "children": [plain, enclosed] + files[:1]}
    else:
        body = files[0]
    subject = words(rng, rng.randint(1, 12)).capitalize()
    fields = [("From", rng.choice(NAMES)), ("To", rng.choice(NAMES)), ("Subject", subject),
              ("Date", "Tue, %02d Mar 2021 %02d:%02d:00 +0000" % (rng.randint(1, 28), rng.randint(0, 23),
                                                                     rng.randint(0, 59)))]
    if rng.random() < 0.85:
        fields.append(("Message-ID", "<gen%d.%d@example.com>" % (number, rng.randrange(10 ** 6))))
    if rng.random() < 0.5:
        fields.append(("X-Mailer", "Generator %d" % rng.randint(1, 9)))
    fields.append(("MIME-Version", "1.0"))
    return {"fields": fields, "body": body}


def nodes(node):
    yield node
    for child in node.get("children", []):
        yield from nodes(child)


def leaves(message):
    return [n for n in nodes(message["body"]) if n["node"] in ("text", "file")]


# --- how a structure is written -----------------------------------------------------------------

def usual_encoding(node):
    if node["node"] == "text":
        return "7bit" if node["charset"] == "us-ascii" else "quoted-printable"
    return "7bit" if node["text_file"] else "base64"


def allowed_encodings(node):
    """The transfer encodings that can carry the node's bytes (RFC 2045)."""
    if node["node"] == "file" and not node["text_file"]:
        return ["base64", "quoted-printable"]
    if node["node"] == "text" and node["charset"] != "us-ascii":
        return ["8bit", "quoted-printable", "base64"]
    return ["7bit", "8bit", "quoted-printable", "base64"]


def default_form(message):
    """Each leaf's transfer encoding, line widths, parameter spelling; the file's line ends."""
    form = {"eol": CRLF, "qp_width": 76, "b64_width": 76, "encodings": {}, "rfc2231": set(), "boundaries": {},
            "trace": [], "fold_seed": None, "fold_tab": False, "end": CRLF, "malformed": None, "inner": {}}
    for index, leaf in enumerate(leaves(message)):
        form["encodings"][index] = usual_encoding(leaf)
    return form


def b64(data, width):
    flat = base64.b64encode(data).decode("ascii")
    return CRLF.join(flat[i:i + width] for i in range(0, len(flat), width)) + CRLF if flat else ""


def qp(data, width, binary):
    """Quoted-printable of the bytes: line text keeps its CR LF as hard breaks, binary data has none."""
    units = [data] if binary else data.split(b"\r\n")
    out = []
    for number, line in enumerate(units):
        encoded = []
        for index, byte in enumerate(line):
            last = index == len(line) - 1
            plain = 33 <= byte <= 126 and byte != 61 or (byte == 32 and not last and not binary)
            encoded.append(chr(byte) if plain else "=%02X" % byte)
        row = ""
        for piece in encoded:
            if len(row) + len(piece) > width - 1:
                out.append(row + "=")
                row = ""
            row += piece
        if number < len(units) - 1 or binary or row:
            out.append(row)
    text = CRLF.join(out)
    if not binary and data.endswith(b"\r\n"):
        return text + CRLF if not text.endswith(CRLF) else text
    # A last soft line break: the encoded text ends in a line end that the data does not have.
    return text + "=" + CRLF if text else ""


def encode_body(data, cte, form, binary):
    if cte == "base64":
        return b64(data, form["b64_width"])
    if cte == "quoted-printable":
        return qp(data, form["qp_width"], binary)
    return data.decode("latin-1")


def parameter(name, value, split):
    """One parameter as RFC 2045 writes it, or split into RFC 2231 continuations (the name as
    encoded UTF-8 where it holds other letters than ASCII)."""
    if all(ord(c) < 128 for c in value) and not split:
        return '%s="%s"' % (name, value)
    if all(ord(c) < 128 for c in value):
        pieces = [value[i:i + 12] for i in range(0, len(value), 12)] or [""]
        return ";\r\n ".join('%s*%d="%s"' % (name, i, p) for i, p in enumerate(pieces))
    encoded = urllib.parse.quote(value.encode("utf-8"), safe="")
    if not split:
        return "%s*=utf-8''%s" % (name, encoded)
    pieces = [encoded[i:i + 15] for i in range(0, len(encoded), 15)]
    # A piece must not cut a %XX escape.
    fixed, carry = [], ""
    for piece in pieces:
        piece = carry + piece
        cut = piece.rfind("%")
        carry = piece[cut:] if cut >= len(piece) - 2 and cut >= 0 else ""
        fixed.append(piece[:len(piece) - len(carry)])
    if carry:
        fixed.append(carry)
    fixed = [p for p in fixed if p]
    return ";\r\n ".join("%s*%d*=%s" % (name, i, ("utf-8''" if i == 0 else "") + p) for i, p in enumerate(fixed))


def render_node(node, form, counter, path, rng=None):
    """(header lines, body text) of a node; counter numbers the leaves in document order; with
    rng the node's header lines are folded again."""
    head, body = render_node_plainly(node, form, counter, path, rng)
    if rng is not None:
        head = [fold(line, rng, form["fold_tab"]) for line in head]
    return head, body


def render_node_plainly(node, form, counter, path, rng):
    if node["node"] == "multi":
        boundary = form["boundaries"].get(path, node["boundary"])
        split = ("boundary", path) in form["rfc2231"]
        head = ["Content-Type: multipart/%s; %s" % (node["subtype"], parameter("boundary", boundary, split))]
        if form["malformed"] == "unfound" and path == ():
            boundary = "not-" + boundary.replace(" ", "-")
        if form["malformed"] == "no boundary" and path == ():
            head = ["Content-Type: multipart/%s" % node["subtype"]]
        body = "This is a message in MIME format." + CRLF if path == () else ""
        for index, child in enumerate(node["children"]):
            if child["node"] == "blank":
                body += "--" + boundary + CRLF + CRLF  # a part without header or body
                continue
            child_head, child_body = render_node(child, form, counter, path + (index,), rng)
            # The line break before a boundary line is that line's (RFC 2046): an empty body has
            # none of its own, the blank line that ends the part's header block serves.
            body += "--" + boundary + CRLF + CRLF.join(child_head) + CRLF + CRLF + child_body
            if child_body:
                body += CRLF
        body += "--" + boundary + "--" + (form["end"] if path == () else "")
        return head, body
    if node["node"] == "enclosed":
        inner = node["message"]
        text = render(inner, form["inner"].get(path) or default_form(inner)).decode("latin-1")
        return ["Content-Type: message/rfc822"], text
    index = counter[0]
    counter[0] += 1
    cte = form["encodings"][index]
    if node["node"] == "text":
        data = node["text"].encode(node["charset"])
        head = ["Content-Type: text/%s; charset=%s" % (node["kind"], node["charset"])]
        body = encode_body(data, cte, form, False)
    else:
        split = ("name", index) in form["rfc2231"]
        head = ["Content-Type: %s; %s" % (node["type"], parameter("name", node["name"], split)),
                "Content-Disposition: %s; %s" % (node["disposition"], parameter("filename", node["name"], split))]
        if node["cid"]:
            head.append("Content-ID: <%s>" % node["cid"])
        body = encode_body(node["data"], cte, form, not node["text_file"])
    head.append("Content-Transfer-Encoding: " + cte)
    return head, body


def fold(line, rng, tab):
    """The header line folded again before some of its blanks (RFC 5322 3.2.2), inside quoted
    strings too; with tab, some folds put a tab in the blank's place, as some clients do."""
    name, _, value = line.partition(":")
    out = name + ":"
    at = 0
    quoted = False
    # Python's email reads no transfer encoding folded right after its colon: that fold is left out.
    first = 1 if name.lower() == "content-transfer-encoding" else 0
    while at < len(value):
        c = value[at]
        if c == '"':
            quoted = not quoted
        if c == " " and at >= first and at + 1 < len(value) and value[at + 1] not in " \r\n" and \
                rng.random() < 0.3:
            # A tab in a blank's place would change a quoted string (a boundary): only outside.
            out += CRLF + ("\t" if tab and not quoted and rng.random() < 0.5 else " ")
        elif c == "\r" and value[at:at + 3] in ("\r\n ", "\r\n\t"):
            out += value[at:at + 3]
            at += 3
            continue
        else:
            out += c
        at += 1
    return out


def render(message, form):
    """The message file's bytes."""
    rng = random.Random(form["fold_seed"]) if form["fold_seed"] is not None else None
    head = ["%s: %s" % field for field in form["trace"]]
    head += ["%s: %s" % field for field in message["fields"]]
    if rng is not None:
        head = [fold(line, rng, form["fold_tab"]) for line in head]
    part_head, body = render_node(message["body"], form, [0], (), rng)
    head += part_head
    text = CRLF.join(head) + CRLF + CRLF + body
    data = text.encode("latin-1")  # every character stands for a byte
    if form["eol"] != CRLF:
        data = data.replace(b"\r\n", b"\n")
    return data


# --- copies and near-copies ---------------------------------------------------------------------

TRACE = [("Received", "from relay%d.example.net (relay%d.example.net [192.0.2.%d])\r\n\tby mx.example.com "
                      "with ESMTP id %d; Tue, 2 Mar 2021 10:00:00 +0000"),
         ("Return-Path", "<list%d-bounces@example.org>"), ("Delivered-To", "user%d@example.com"),
         ("X-Mozilla-Status", "000%d")]


def enclosed_paths(node, path=()):
    if node["node"] == "enclosed":
        yield path, node
    for index, child in enumerate(node.get("children", [])):
        yield from enclosed_paths(child, path + (index,))


def reencoded(rng, message):
    """A form whose parts are re-encoded at random, those of an enclosed message too."""
    form = default_form(message)
    for index, leaf in enumerate(leaves(message)):
        if rng.random() < 0.6:
            form["encodings"][index] = rng.choice(allowed_encodings(leaf))
    form["inner"] = {path: reencoded(rng, node["message"]) for path, node in enclosed_paths(message["body"])}
    return form


def refolded(rng, message, tab):
    """A form whose header lines are folded again, those of an enclosed message too."""
    form = dict(default_form(message), fold_seed=rng.randrange(10 ** 9), fold_tab=tab)
    form["inner"] = {path: refolded(rng, node["message"], tab) for path, node in enclosed_paths(message["body"])}
    return form


def copy_forms(rng, message):
    """Forms a relay, a server or a client gives the same message: each one change, or a few."""
    base = default_form(message)
    forms = []
    count = len(leaves(message))
    multis = [path for path, node in multi_paths(message["body"])]
    if count:
        forms.append(("parts re-encoded", reencoded(rng, message)))
        forms.append(("line widths", dict(copy.deepcopy(base), b64_width=rng.choice([60, 64, 72]),
                                          qp_width=rng.choice([40, 60, 73]))))
    forms.append(("headers folded again", refolded(rng, message, False)))
    forms.append(("headers folded with tabs", refolded(rng, message, True)))
    form = copy.deepcopy(base)
    form["rfc2231"] = {("boundary", p) for p in multis} | {("name", i) for i in range(count)}
    forms.append(("RFC 2231 continuations", form))
    if multis:
        form = copy.deepcopy(base)
        form["boundaries"] = {p: "=_relay_%d_%d" % (len(p), rng.randrange(10 ** 6)) for p in multis}
        forms.append(("other boundaries", form))
        forms.append(("another end after the closing boundary", dict(copy.deepcopy(base), end=rng.choice(["", CRLF * 2]))))
    trace = []
    for name, value in rng.sample(TRACE, rng.randint(1, 3)):
        trace.append((name, value.replace("%d", str(rng.randrange(100)))))
    forms.append(("trace fields added", dict(copy.deepcopy(base), trace=trace)))
    forms.append(("LF line ends", dict(copy.deepcopy(base), eol="\n")))
    # A few changes at once.
    mixed = copy.deepcopy(base)
    for _, other in rng.sample(forms, min(3, len(forms))):
        for key, value in other.items():
            if value != base[key]:
                mixed[key] = copy.deepcopy(value)
    forms.append(("several changes", mixed))
    return forms


def multi_paths(node, path=()):
    if node["node"] == "multi":
        yield path, node
        for index, child in enumerate(node["children"]):
            yield from multi_paths(child, path + (index,))


def near_copies(rng, message):
    """Structures (with forms) that differ from the message in one small thing."""
    out = []
    base = default_form(message)
    texts = [n for n in nodes(message["body"]) if n["node"] == "text"]
    files = [n for n in nodes(message["body"]) if n["node"] == "file"]
    if texts:
        changed = copy.deepcopy(message)
        node = [n for n in nodes(changed["body"]) if n["node"] == "text"][rng.randrange(len(texts))]
        text = node["text"]
        at = rng.randrange(len(text) - 2)
        while text[at] in "\r\n<>":
            at = rng.randrange(len(text) - 2)
        node["text"] = text[:at] + ("x" if text[at] != "x" else "y") + text[at + 1:]
        out.append(("one byte of a text", changed, base))
        changed = copy.deepcopy(message)
        for node in nodes(changed["body"]):
            if node["node"] == "text":
                node["text"] = node["text"].replace(" ", " extra ", 1)
        out.append(("one word more", changed, base))
    changed = copy.deepcopy(message)
    changed["fields"] = [(n, v.replace("2021", "2022") if n == "Date" else v) for n, v in message["fields"]]
    out.append(("another date", changed, base))
    for path, node in enclosed_paths(message["body"]):
        changed = copy.deepcopy(message)
        inner = dict(enclosed_paths(changed["body"]))[path]["message"]
        inner["fields"] = [(n, v + " again" if n == "Subject" else v) for n, v in inner["fields"]]
        out.append(("the forwarded message's subject", changed, base))
        out.append(("the forwarded message's subject, re-encoded", changed, reencoded(rng, changed)))
    if files:
        index = rng.randrange(len(files))
        changed = copy.deepcopy(message)
        node = [n for n in nodes(changed["body"]) if n["node"] == "file"][index]
        node["data"] = bytes([node["data"][0] ^ 1]) + node["data"][1:] if node["data"] else b"x"
        if node["text_file"]:
            node["data"] = node["data"].replace(b"\r", b"").replace(b"\n", b"\r\n").replace(b"\x00", b"")
        form = copy.deepcopy(base)
        leaf = leaves(changed).index(node)
        form["encodings"][leaf] = rng.choice(allowed_encodings(node))
        out.append(("one file byte, re-encoded", changed, form))
        changed = copy.deepcopy(message)
        node = [n for n in nodes(changed["body"]) if n["node"] == "file"][index]
        node["name"] = "other-" + node["name"]
        out.append(("file renamed", changed, base))
    return out


def malformed(rng, number):
    """Messages the world sends broken: (description, message, form) of equal headers."""
    out = []
    fields = [("From", rng.choice(NAMES)), ("To", rng.choice(NAMES)), ("Subject", "broken %d" % number),
              ("Date", "Wed, 03 Mar 2021 09:00:00 +0000"), ("MIME-Version", "1.0")]
    kind = rng.choice(["unfound", "no boundary", "empty parts", "empty file"])
    for variant in range(2):
        text = new_text(rng, "plain", "us-ascii")
        body = {"node": "multi", "subtype": "mixed", "boundary": "broken%d" % number, "children": [text]}
        message = {"fields": fields, "body": body}
        form = default_form(message)
        if kind in ("unfound", "no boundary"):
            form["malformed"] = kind
        elif kind == "empty parts":
            body["children"] = [{"node": "blank"}, text,
                                 {"node": "text", "kind": "plain", "charset": "us-ascii", "text": ""}]
            form = default_form(message)
        else:
            empty = {"node": "file", "type": "image/gif", "name": "empty%d.gif" % number, "data": b"",
                     "text_file": False, "disposition": "attachment", "cid": None}
            body["children"] = [text, empty]
            form = default_form(message)
        out.append(("%s, variant %d" % (kind, variant), message, form))
        if kind == "empty file":
            # the same empty file declared Base64 and declared nothing at all
            other = copy.deepcopy(form)
            other["encodings"][1] = "base64" if form["encodings"][1] != "base64" else "7bit"
            out.append(("%s, variant %d, other declaration" % (kind, variant), message, other))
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

# Fields whose values are structured (RFC 5322 3.6, MIME, mailing lists, read notices): folding
# white space in them means one blank (RFC 5322 3.2.2).
STRUCTURED = {"bcc", "cc", "content-disposition", "content-id", "content-language", "content-transfer-encoding",
              "content-type", "date", "disposition-notification-to", "from", "in-reply-to", "keywords",
              "list-archive", "list-help", "list-id", "list-owner", "list-post", "list-subscribe",
              "list-unsubscribe", "message-id", "mime-version", "received", "references", "reply-to", "resent-bcc",
              "resent-cc", "resent-date", "resent-from", "resent-message-id", "resent-sender", "resent-to",
              "return-path", "sender", "to"}
ENCODED_WORD = re.compile(r"=\?[^?\s]+\?[A-Za-z]\?[^?\s]*\?=")
WHITE_RUN = re.compile(r"(?:[ \t]|\r?\n(?=[ \t]))+")


def unfold(name, value):
    """A field's value as one line: the white space after the colon gone; white space between encoded
    words none (RFC 2047 6.2); in a structured field, outside quoted strings, a run of white space
    and folds one blank (RFC 5322 3.2.2), none at the ends; elsewhere each fold with the white
    space indenting the next line one blank, other blanks as written."""
    value = re.sub(r"^(?:[ \t]|\r?\n(?=[ \t]))+", "", value)
    structured = name.lower() in STRUCTURED
    word_ends = {m.end() for m in ENCODED_WORD.finditer(value)}
    word_starts = {m.start() for m in ENCODED_WORD.finditer(value)}
    quoted_at = []  # whether each position stands inside a quoted string (structured fields)
    quoted, comment, escape = False, 0, False
    for c in value:
        quoted_at.append(quoted)
        if not structured:
            continue
        if escape:
            escape = False
        elif (quoted or comment) and c == "\\":
            escape = True
        elif comment:
            comment += 1 if c == "(" else -1 if c == ")" else 0
        elif c == '"':
            quoted = not quoted
        elif c == "(":
            comment = 1
    out, at = [], 0
    for run in WHITE_RUN.finditer(value):
        out.append(value[at:run.start()])
        at = run.end()
        if run.start() in word_ends and run.end() in word_starts:
            continue
        if structured and not quoted_at[run.start()]:
            if run.start() != 0 and run.end() != len(value):
                out.append(" ")
            continue
        out.append(re.sub(r"\r?\n[ \t]+", " ", run.group()))
    out.append(value[at:])
    return "".join(out)


def parameters_meaning(header):
    """A Content-Type or Content-Disposition by what it says: the type in lower case, the parameters
    by name in lower case, a charset by the codec it names, a multipart's boundary left out."""
    kind = header.content_type if hasattr(header, "content_type") else header.content_disposition
    params = []
    for key, value in header.params.items():
        key = key.lower()
        if key == "boundary" and kind.startswith("multipart/"):
            continue
        if key == "charset":
            try:
                value = "codec " + codecs.lookup(value).name
            except LookupError:
                value = "label " + value.lower()
        params.append((key, value))
    return (kind.lower(), tuple(params))


def with_crlf(text):
    return re.sub(r"(?<!\r)\n", "\r\n", text)


def decoded_text(part):
    raw = part.get_payload(decode=True) or b""
    charset = part.get_content_charset() or "us-ascii"
    try:
        text = raw.decode(charset)
    except (LookupError, UnicodeDecodeError):
        text = raw.decode("latin-1")
    return with_crlf(text)


def text_parts(parts, lead=False, trail=False):
    """A text made of parts: its text (white space cut at its ends as asked) and where its parts
    join inside it (none at its ends, none twice)."""
    joined = "".join(parts)
    begin = len(joined) - len(joined.lstrip(" \t\r\n\v\f")) if lead else 0
    end = max(begin, len(joined.rstrip(" \t\r\n\v\f")) if trail else len(joined))
    joins, at = [], 0
    for part in parts[:-1]:
        at += len(part)
        if begin < at < end and (not joins or joins[-1] != at - begin):
            joins.append(at - begin)
    return joined[begin:end], tuple(joins)


def part_names(part):
    """The names a file part takes part with: its Content-Type name (else its file name) and its
    Content-Disposition file name where that is another; None for a part that names itself not."""
    first = part.get_param("name", header="content-type")
    second = part.get_param("filename", header="content-disposition")
    first = email.utils.collapse_rfc2231_value(first) if first is not None else None
    second = email.utils.collapse_rfc2231_value(second) if second is not None else None
    if first is None:
        first = second
    if first is None:
        return None
    return (first,) if second is None or second == first else (first, second)


def read_message(msg):
    """What the model compares of one parsed message, the root's fields and an enclosed one's
    alike: field names without case (RFC 5322 1.2.2), Content-Type and Content-Disposition by what
    they say (a relay that rewrites a parameter's form, a charset's label or a multipart's
    boundary makes no other message), every other value unfolded."""
    fields = []
    for name, value in msg.raw_items():
        if name.lower() == "content-transfer-encoding":
            continue
        if name.lower() in ("content-type", "content-disposition") and msg.get(name) is not None:
            fields.append((name.lower(), parameters_meaning(msg.get(name))))
        else:
            fields.append((name.lower(), unfold(name, value)))
    texts = {"plain": [], "html": []}
    attachments = []

    def visit(part):
        ctype = part.get_content_type()
        if ctype == "message/rfc822":
            inner = part.get_payload()[0] if isinstance(part.get_payload(), list) else part.get_payload()
            attachments.append((part_names(part), ("enclosed", read_message(inner)["all"])))
            return
        if part.is_multipart():
            for child in part.iter_parts():
                visit(child)
            return
        if part.get_content_maintype() == "multipart":
            # no part can be found in it: its body is read whole, as text
            texts["plain"].append(with_crlf((part.get_payload(decode=True) or b"").decode("latin-1")))
            return
        disposition = part.get_content_disposition()
        if ctype in ("text/plain", "text/html") and disposition != "attachment":
            texts["plain" if ctype == "text/plain" else "html"].append(decoded_text(part))
            return
        data = part.get_payload(decode=True) or b""
        cid = part.get("Content-ID")
        shown = cid is not None and any("cid:" + cid.strip().strip("<>") in html for html in texts["html"])
        attachments.append((part_names(part), (data, cid.strip().strip("<>") if shown else None)))

    visit(msg)
    message_id = ""
    for name, value in fields:
        if name.lower() == "message-id":
            message_id = value
    texts = {kind: [text for text in parts if text] for kind, parts in texts.items()}
    read = {"fields": fields, "plain": texts["plain"], "html": texts["html"], "attachments": attachments,
            "message_id": message_id}
    read["all"] = (tuple(fields), tuple(texts["plain"]), tuple(texts["html"]), tuple(attachments))
    return read


def read_file(data):
    """The file read as the store's line ends CR LF, with Python's email package (modern policy)."""
    data = re.sub(b"(?<!\r)\n", b"\r\n", data)
    return read_message(email.message_from_bytes(data, policy=email.policy.default))


def material(read, s, folder):
    """The compared material under settings s, or None when the file is not keyed."""
    headers_list = [n.lower() for n in s["headers_list"]]
    attachments_list = [n.casefold() for n in s["attachments_list"]]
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
        for names, data in read["attachments"]:
            # a name the reader makes for a nameless part is no name: such a part is in no list,
            # and compared by its bytes
            listed = names is not None and any(name.casefold() in attachments_list for name in names)
            if (s["AttachmentsCompare"] == 2 and not listed) or (s["AttachmentsCompare"] == 1 and listed):
                continue
            chosen.append((names if s["AttachmentCriteria"] in (1, 2) else None,
                           data if s["AttachmentCriteria"] in (0, 2) or names is None else None))
        key.append(("attachments", tuple(chosen)))
        compared = compared or bool(chosen)
    if s["Method"] == 1 and read["message_id"]:
        key.append(("message-id", read["message_id"]))
        compared = True
    elif s["Method"] == 0 or s["AlternativeCriteriaLight"] == 1:
        # "plain" and "HTML" choose between two versions: a message whose chosen version has no
        # text but white space has its other version compared as well
        order = {0: ["plain", "html"], 1: ["html", "plain"], 2: ["plain", "html"]}[s["TextPartsCompare"]]
        kinds = order if s["TextPartsCompare"] == 2 or not "".join(read[order[0]]).strip(" \t\r\n\v\f") \
            else order[:1]
        texts = [(kind,) + text_parts(read[kind], s["TrimTextLeading"], s["TrimTextTrailing"]) for kind in kinds]
        key.append(("texts", tuple(texts)))
        compared = compared or any(text for _, text, _ in texts)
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
    """Writes the source folders; returns the folders and the list of (folder, source name, description)."""
    files = []  # (folder, bytes, description)
    folders = ["Gen1", "Gen2"]
    number = 0
    while len(files) < count:
        number += 1
        folder = rng.choice(folders)
        roll = rng.random()
        if roll < 0.06:
            for label, message, form in malformed(rng, number):
                files.append((folder, render(message, form), "message %d, %s" % (number, label)))
            continue
        message = new_message(rng, number)
        form = default_form(message)
        files.append((folder, render(message, form), "message %d" % number))
        if roll < 0.6:
            forms = copy_forms(rng, message)
            for label, other in rng.sample(forms, rng.randint(1, min(3, len(forms)))):
                copy_folder = folder if rng.random() < 0.8 else rng.choice(folders)
                files.append((copy_folder, render(message, other), "message %d, %s" % (number, label)))
        elif roll < 0.85:
            changes = near_copies(rng, message)
            for label, changed, other in rng.sample(changes, min(2, len(changes))):
                files.append((folder, render(changed, other), "message %d, %s" % (number, label)))
                if rng.random() < 0.3:
                    label2, form2 = rng.choice(copy_forms(rng, changed))
                    files.append((folder, render(changed, form2), "message %d, %s, %s" % (number, label, label2)))
        else:
            files.append((folder, render(message, form), "message %d, byte copy" % number))
    # Bodies of equal CRC-32 and length, each with a copy: equal keys, different material.
    first, second = crc_twins(rng)
    twin = new_message(rng, number + 1)
    prefix = words(rng, 3)
    for token, label in ((first, "twin A"), (second, "twin B"), (second, "twin B, copy"), (first, "twin A, copy")):
        message = dict(twin, body={"node": "text", "kind": "plain", "charset": "us-ascii",
                                   "text": prefix + " " + token + CRLF})
        files.append(("Gen1", render(message, default_form(message)), label))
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
    # with names the reader makes for nameless parts, which no list finds
    attachment_names = sorted({name for read in reads.values() for names, _ in read["attachments"] if names
                               for name in names} | {"Message.eml", "part3.dat"})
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
