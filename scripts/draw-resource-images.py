#!/usr/bin/env python3
"""Draws the program's icons, bitmaps and cursors as SVG files in resources/images/ and writes
the table from resource number to file (resources/resource_images.inc).

Every picture is composed here from a few simple shapes in the program's own colours; run the
script again after changing a drawing and commit its output."""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "images")
TABLE = os.path.join(HERE, "..", "resources", "resource_images.inc")

BLUE = "#2f6fc4"
DARK = "#23395d"
LIGHT = "#dbe8fa"
GREEN = "#2e9b46"
RED = "#d23a2f"
AMBER = "#e8a21a"
GREY = "#7a7f87"
PAPER = "#ffffff"
FOLDER = "#e9b949"
FOLDER_DARK = "#b8860b"
FACE = "#f0f0f0"


def svg(body, w=32, h=32, vw=None, vh=None):
    vw = vw or w
    vh = vh or h
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {vw} {vh}">'
            f"{body}</svg>\n")


# Shapes on a 32 x 32 grid.
def envelope(x=3, y=8, w=26, h=17, fill=PAPER, stroke=DARK, opened=False):
    if opened:
        return (f'<path d="M{x} {y+6} L{x+w/2} {y-4} L{x+w} {y+6} V{y+h} H{x} Z" fill="{LIGHT}" stroke="{stroke}" stroke-width="1.5"/>'
                f'<rect x="{x+4}" y="{y-1}" width="{w-8}" height="{h-6}" fill="{PAPER}" stroke="{GREY}"/>'
                f'<path d="M{x} {y+6} L{x+w/2} {y+h-5} L{x+w} {y+6} V{y+h} H{x} Z" fill="{fill}" stroke="{stroke}" stroke-width="1.5"/>')
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="1.5" fill="{fill}" stroke="{stroke}" stroke-width="1.5"/>'
            f'<path d="M{x} {y} L{x+w/2} {y+h*0.6} L{x+w} {y}" fill="none" stroke="{stroke}" stroke-width="1.5"/>')


def folder(x=3, y=7, w=26, h=19, fill=FOLDER, opened=False):
    tab = f'<path d="M{x} {y+3} V{y} H{x+9} L{x+12} {y+3}" fill="{FOLDER_DARK}" stroke="{FOLDER_DARK}"/>'
    body = f'<rect x="{x}" y="{y+3}" width="{w}" height="{h-3}" rx="1.5" fill="{fill}" stroke="{FOLDER_DARK}" stroke-width="1.5"/>'
    if opened:
        body += f'<path d="M{x+3} {y+9} H{x+w+2} L{x+w-2} {y+h} H{x} Z" fill="#f6d77f" stroke="{FOLDER_DARK}" stroke-width="1.2"/>'
    return tab + body


def document(x=7, y=3, w=18, h=26, lines=4, fill=PAPER):
    s = f'<path d="M{x} {y} H{x+w-6} L{x+w} {y+6} V{y+h} H{x} Z" fill="{fill}" stroke="{DARK}" stroke-width="1.5"/>'
    s += f'<path d="M{x+w-6} {y} V{y+6} H{x+w}" fill="none" stroke="{DARK}" stroke-width="1.2"/>'
    for i in range(lines):
        s += f'<line x1="{x+3}" y1="{y+10+i*4}" x2="{x+w-3}" y2="{y+10+i*4}" stroke="{GREY}" stroke-width="1.5"/>'
    return s


def circle(cx, cy, r, fill, stroke=None, width=1.5):
    st = f' stroke="{stroke}" stroke-width="{width}"' if stroke else ""
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}"{st}/>'


def badge(fill, inner, cx=23, cy=23, r=8):
    return circle(cx, cy, r, fill, PAPER, 1.5) + inner


def check(cx=23, cy=23, s=1.0, colour=PAPER, width=2.5):
    return (f'<path d="M{cx-4*s} {cy} L{cx-1*s} {cy+3*s} L{cx+4.5*s} {cy-4*s}" fill="none" stroke="{colour}" '
            f'stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"/>')


def cross(cx=23, cy=23, s=3.5, colour=PAPER, width=2.5):
    return (f'<path d="M{cx-s} {cy-s} L{cx+s} {cy+s} M{cx+s} {cy-s} L{cx-s} {cy+s}" stroke="{colour}" '
            f'stroke-width="{width}" stroke-linecap="round"/>')


def arrow(direction, cx=16, cy=16, size=11, colour=BLUE, width=3.5):
    # A stroked arrow pointing left, right, up or down.
    d = {"right": (1, 0), "left": (-1, 0), "up": (0, -1), "down": (0, 1)}[direction]
    x1, y1 = cx - d[0] * size, cy - d[1] * size
    x2, y2 = cx + d[0] * size, cy + d[1] * size
    px, py = -d[1], d[0]
    h = size * 0.7
    hx1, hy1 = x2 - d[0] * h + px * h, y2 - d[1] * h + py * h
    hx2, hy2 = x2 - d[0] * h - px * h, y2 - d[1] * h - py * h
    return (f'<path d="M{x1} {y1} L{x2} {y2} M{hx1} {hy1} L{x2} {y2} L{hx2} {hy2}" fill="none" stroke="{colour}" '
            f'stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"/>')


def triangle(direction, cx=16, cy=16, r=9, colour=DARK):
    pts = {
        "right": [(cx - r * 0.6, cy - r), (cx + r * 0.8, cy), (cx - r * 0.6, cy + r)],
        "down": [(cx - r, cy - r * 0.6), (cx + r, cy - r * 0.6), (cx, cy + r * 0.8)],
        "up": [(cx - r, cy + r * 0.6), (cx + r, cy + r * 0.6), (cx, cy - r * 0.8)],
        "left": [(cx + r * 0.6, cy - r), (cx - r * 0.8, cy), (cx + r * 0.6, cy + r)],
    }[direction]
    return f'<polygon points="{" ".join(f"{x:.2f},{y:.2f}" for x, y in pts)}" fill="{colour}"/>'


def star(cx=16, cy=16, r=12, fill=AMBER, stroke="#a86f00"):
    pts = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append((cx + rr * math.cos(a), cy - rr * math.sin(a)))
    return f'<polygon points="{" ".join(f"{x:.2f},{y:.2f}" for x, y in pts)}" fill="{fill}" stroke="{stroke}"/>'


def gear(cx=16, cy=16, r=11, fill=GREY, hole=PAPER):
    pts = []
    for i in range(16):
        a = i * math.pi / 8
        rr = r if i % 2 == 0 else r * 0.78
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return (f'<polygon points="{" ".join(f"{x:.2f},{y:.2f}" for x, y in pts)}" fill="{fill}" stroke="{DARK}" stroke-linejoin="round"/>'
            + circle(cx, cy, r * 0.35, hole, DARK, 1.2))


def flag(x=8, y=4, colour=RED):
    return (f'<line x1="{x}" y1="{y}" x2="{x}" y2="{y+25}" stroke="{DARK}" stroke-width="2.5" stroke-linecap="round"/>'
            f'<path d="M{x+1} {y+1} C{x+7} {y-2} {x+11} {y+5} {x+18} {y+2} V{y+13} C{x+11} {y+16} {x+7} {y+9} {x+1} {y+12} Z" fill="{colour}" stroke="#8e1c14"/>')


def text(s, x, y, size=12, colour=DARK, weight="bold", anchor="middle", family="DejaVu Sans, sans-serif"):
    return (f'<text x="{x}" y="{y}" font-family="{family}" font-size="{size}" font-weight="{weight}" '
            f'fill="{colour}" text-anchor="{anchor}">{s}</text>')


def magnifier(cx=13, cy=13, r=7, colour=DARK):
    return (circle(cx, cy, r, "#e8f1fd", colour, 2.5)
            + f'<line x1="{cx+r*0.7}" y1="{cy+r*0.7}" x2="{cx+r*0.7+8}" y2="{cy+r*0.7+8}" stroke="{colour}" stroke-width="4" stroke-linecap="round"/>')


def window(x=3, y=5, w=26, h=22, title=BLUE):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="1.5" fill="{PAPER}" stroke="{DARK}" stroke-width="1.5"/>'
            f'<rect x="{x}" y="{y}" width="{w}" height="5" rx="1.5" fill="{title}"/>')


def checkbox(state):
    s = f'<rect x="6" y="6" width="20" height="20" rx="2" fill="{PAPER}" stroke="{DARK}" stroke-width="2"/>'
    if state == "checked":
        s += check(16, 16, 1.4, GREEN, 3.5)
    elif state == "partial":
        s += f'<rect x="10" y="10" width="12" height="12" fill="{GREEN}" opacity="0.75"/>'
    return s


def list_lines(x=5, y=7, w=22, rows=5, step=4.5, colour=GREY):
    s = ""
    for i in range(rows):
        s += f'<rect x="{x}" y="{y+i*step}" width="4" height="3" fill="{BLUE}"/>'
        s += f'<rect x="{x+6}" y="{y+i*step}" width="{w-6}" height="3" fill="{colour}"/>'
    return s


def person(cx=16, cy=11, colour=BLUE):
    return (circle(cx, cy, 5.5, colour)
            + f'<path d="M{cx-10} {cy+18} C{cx-10} {cy+8} {cx+10} {cy+8} {cx+10} {cy+18} Z" fill="{colour}"/>')


def calendar():
    s = f'<rect x="4" y="6" width="24" height="22" rx="2" fill="{PAPER}" stroke="{DARK}" stroke-width="1.5"/>'
    s += f'<rect x="4" y="6" width="24" height="6" rx="2" fill="{RED}"/>'
    for r in range(3):
        for c in range(4):
            s += f'<rect x="{7+c*5.5}" y="{15+r*4.3}" width="3" height="2.5" fill="{GREY}"/>'
    s += f'<line x1="10" y1="3" x2="10" y2="9" stroke="{DARK}" stroke-width="2"/><line x1="22" y1="3" x2="22" y2="9" stroke="{DARK}" stroke-width="2"/>'
    return s


def clock(cx=22, cy=22, r=8):
    return (circle(cx, cy, r, PAPER, DARK, 1.5)
            + f'<path d="M{cx} {cy-5} V{cy} H{cx+4}" fill="none" stroke="{DARK}" stroke-width="1.8" stroke-linecap="round"/>')


# Pictures by resource number.
PROGRAM = (envelope(2, 6, 22, 15, LIGHT) + envelope(8, 12, 22, 15)
           + badge(GREEN, check(24, 24, 0.9), 24, 24, 7))
ICONS = {}
ICONS[129] = ("program", PROGRAM)
ICONS[132] = ("folder_mail", folder())
ICONS[133] = ("store", f'<rect x="4" y="6" width="24" height="20" rx="3" fill="{LIGHT}" stroke="{DARK}" stroke-width="1.5"/>'
              + envelope(8, 11, 16, 10))
ICONS[225] = ("folder_news", folder() + f'<rect x="10" y="14" width="12" height="9" fill="{PAPER}" stroke="{DARK}"/>'
              + f'<line x1="12" y1="17" x2="20" y2="17" stroke="{GREY}"/><line x1="12" y1="20" x2="20" y2="20" stroke="{GREY}"/>')
ICONS[226] = ("folder_feeds", folder() + circle(12, 22, 1.8, "#e06c00")
              + '<path d="M12 17 A5 5 0 0 1 17 22 M12 13 A9 9 0 0 1 21 22" fill="none" stroke="#e06c00" stroke-width="2"/>')
ICONS[231] = ("folder_open", folder(opened=True))
ICONS[136] = ("results", window() + list_lines(6, 13, 20, 3, 4.5) + magnifier(22, 21, 4.5))
COLUMNS = [("Mailfolder", 137), ("From", 140), ("Subject", 155), ("To", 143), ("Date", 146), ("Size", 149),
           ("Priority", 152), ("Status", 205)]
for name, first in COLUMNS:
    for k, mark in enumerate(["", "up", "down"]):
        body = text(name, 4, 12, 11, "#1d1d1d", "normal", "start", "Tahoma, DejaVu Sans, sans-serif")
        if mark:
            body += triangle(mark, 64, 8, 4, GREY)
        ICONS[first + k] = (f"header_{name.lower()}{'_' + ('ascending' if mark == 'up' else 'descending') if mark else ''}",
                            (body, 72, 16))
ICONS[158] = ("group_collapsed", triangle("right", 16, 16, 10))
ICONS[159] = ("group_expanded", triangle("down", 16, 16, 10))
ICONS[160] = ("settings_misc", gear())
ICONS[161] = ("settings_headers", document(lines=2) + f'<rect x="10" y="8" width="12" height="5" fill="{BLUE}"/>')
ICONS[163] = ("settings_attachments", document() + '<path d="M20 6 V20 A4 4 0 0 1 12 20 V9 A2.5 2.5 0 0 1 17 9 V19" fill="none" stroke="#3a3a3a" stroke-width="2" stroke-linecap="round"/>')
ICONS[165] = ("settings_message_text", document(lines=5))
ICONS[166] = ("settings_originals", envelope() + star(23, 10, 7))
ICONS[171] = ("settings_under_the_hood", gear(13, 13, 10) + gear(23, 23, 7, "#9aa3ad"))
ICONS[172] = ("settings_auto_stop", '<polygon points="11,3 21,3 29,11 29,21 21,29 11,29 3,21 3,11" fill="#c8281e" stroke="#7d1610" stroke-width="1.5"/>'
              + f'<rect x="9" y="14" width="14" height="4" fill="{PAPER}"/>')
ICONS[197] = ("settings_schedule", calendar() + clock())
for i in range(8):
    a = i * math.pi / 4
    body = ""
    for j in range(8):
        b = j * math.pi / 4
        shade = ["#1f4e8c", "#3567a8", "#5282c0", "#7aa0d2", "#a3bee2", "#c3d5ee", "#d9e5f5", "#e8eff9"][(i - j) % 8]
        body += circle(16 + 10 * math.sin(b), 16 - 10 * math.cos(b), 4, shade)
    ICONS[174 + i] = (f"busy_{i + 1}", body)
ICONS[182] = ("tray", PROGRAM)
for i in range(14):
    a = i * 2 * math.pi / 14
    ICONS[183 + i] = (f"tray_busy_{i + 1:02d}", envelope(2, 6, 22, 15, LIGHT) + envelope(8, 12, 22, 15)
                      + circle(24, 24, 7, BLUE, PAPER, 1.5)
                      + circle(24 + 4 * math.sin(a), 24 - 4 * math.cos(a), 2, PAPER))
ICONS[201] = ("mark_read", envelope(3, 10, 24, 16, opened=True) + badge(GREEN, check()))
ICONS[202] = ("delete", envelope(3, 6, 24, 16) + badge(RED, cross()))
ICONS[203] = ("method_standard", envelope(3, 6, 24, 16) + magnifier(20, 20, 5))
ICONS[204] = ("method_light", envelope(3, 6, 24, 16, LIGHT) + badge(AMBER, text("id", 23, 26.5, 9, PAPER)))
ICONS[208] = ("cross_folders", folder(2, 4, 18, 14) + folder(12, 14, 18, 14) + arrow("right", 16, 27, 5, BLUE, 2.5))
ICONS[209] = ("summary_previous", circle(16, 16, 13, BLUE) + arrow("left", 16, 16, 7, PAPER, 3.5))
ICONS[210] = ("summary_next", circle(16, 16, 13, BLUE) + arrow("right", 16, 16, 7, PAPER, 3.5))
ICONS[211] = ("preview_pane", window() + f'<rect x="4" y="19" width="24" height="7" fill="{LIGHT}"/>' + list_lines(6, 12, 20, 1))
NAV = {212: ("previous_message", "up", BLUE), 213: ("next_message", "down", BLUE),
       215: ("previous_duplicate", "up", RED), 214: ("next_duplicate", "down", RED),
       217: ("previous_original", "up", GREEN), 216: ("next_original", "down", GREEN)}
for number, (name, direction, colour) in NAV.items():
    ICONS[number] = (name, envelope(2, 9, 18, 13) + arrow(direction, 24, 16, 10, colour, 3.5))
ICONS[218] = ("info", circle(16, 16, 14, BLUE) + text("i", 16, 25, 22, PAPER, "bold", "middle", "DejaVu Serif, serif"))
ICONS[219] = ("scan_stopped", circle(16, 16, 14, RED) + f'<rect x="10" y="10" width="12" height="12" fill="{PAPER}"/>')
ICONS[220] = ("scan_completed", circle(16, 16, 14, GREEN) + check(16, 16, 1.6, PAPER, 4))
ICONS[221] = ("prompt", circle(16, 16, 14, BLUE) + text("?", 16, 25, 22, PAPER))
ICONS[223] = ("clear", '<path d="M5 22 L17 8 L27 17 L19 26 H9 Z" fill="#f28b82" stroke="#8e1c14" stroke-width="1.5"/>'
              + '<path d="M5 22 L11 15 L21 24 L19 26 H9 Z" fill="#ffffff" stroke="#8e1c14" stroke-width="1.5"/>')
ICONS[224] = ("append_to_file", document(4, 3) + badge(GREEN, '<path d="M23 18.5 V27.5 M18.5 23 H27.5" stroke="#fff" stroke-width="2.5"/>'))
ICONS[227] = ("check_none", "")
ICONS[228] = ("check_off", checkbox("off"))
ICONS[229] = ("check_on", checkbox("checked"))
ICONS[230] = ("check_partial", checkbox("partial"))
ICONS[232] = ("message_read", envelope(3, 11, 26, 16, opened=True))
ICONS[233] = ("message_unread", envelope(3, 8, 26, 17, "#fff7d6"))
ICONS[234] = ("message_flagged", flag())
ICONS[235] = ("folder_properties", folder() + badge(BLUE, text("i", 23, 27, 12, PAPER)))
ICONS[236] = ("skip", envelope(2, 4, 18, 13, LIGHT) + '<path d="M6 26 C12 14 22 14 27 22" fill="none" stroke="#2f6fc4" stroke-width="3" stroke-linecap="round"/>'
              + triangle("down", 27, 24, 4, BLUE))
ICONS[237] = ("compare", document(2, 4, 15, 23, 4) + document(15, 4, 15, 23, 4, LIGHT))
ICONS[238] = ("line_numbers", document(8, 3, 20, 26) + text("1", 5, 14, 8, BLUE, "bold", "middle") + text("2", 5, 22, 8, BLUE, "bold", "middle"))
ICONS[239] = ("scroll_together", document(2, 4, 12, 24, 3) + document(18, 4, 12, 24, 3) + arrow("down", 16, 16, 7, BLUE, 2.5))
ICONS[240] = ("mark_differences", document(5, 3, 22, 26, 5) + '<rect x="7" y="16" width="18" height="5" fill="#ffe14d" opacity="0.85"/>')
ICONS[241] = ("previous_difference", '<rect x="4" y="20" width="16" height="6" fill="#ffe14d" stroke="#a88f00"/>' + arrow("up", 22, 14, 10, BLUE, 3.5))
ICONS[242] = ("next_difference", '<rect x="4" y="6" width="16" height="6" fill="#ffe14d" stroke="#a88f00"/>' + arrow("down", 22, 18, 10, BLUE, 3.5))
ICONS[244] = ("pause", f'<rect x="7" y="5" width="6" height="22" rx="1" fill="{AMBER}"/><rect x="19" y="5" width="6" height="22" rx="1" fill="{AMBER}"/>')
ICONS[245] = ("start", f'<polygon points="8,4 28,16 8,28" fill="{GREEN}" stroke="#1d6b2f" stroke-width="1.5" stroke-linejoin="round"/>')
ICONS[246] = ("stop", f'<rect x="6" y="6" width="20" height="20" rx="2" fill="{RED}" stroke="#8e1c14" stroke-width="1.5"/>')
ICONS[247] = ("paused", circle(16, 16, 14, AMBER) + f'<rect x="10" y="9" width="4" height="14" fill="{PAPER}"/><rect x="18" y="9" width="4" height="14" fill="{PAPER}"/>')
GRID = "".join(f'<line x1="4" y1="{y}" x2="28" y2="{y}" stroke="{GREY}" stroke-width="1.5"/>' for y in (10, 16, 22)) + \
       "".join(f'<line x1="{x}" y1="4" x2="{x}" y2="28" stroke="{GREY}" stroke-width="1.5"/>' for x in (12, 20))
ICONS[249] = ("grid_lines", f'<rect x="4" y="4" width="24" height="24" fill="{PAPER}" stroke="{DARK}" stroke-width="1.5"/>' + GRID)
ICONS[250] = ("align_columns", f'<rect x="3" y="6" width="26" height="20" fill="{PAPER}" stroke="{DARK}" stroke-width="1.5"/>'
              + f'<line x1="12" y1="6" x2="12" y2="26" stroke="{DARK}"/><line x1="21" y1="6" x2="21" y2="26" stroke="{DARK}"/>'
              + arrow("right", 16, 16, 4, BLUE, 2))
ICONS[251] = ("column_size", f'<rect x="3" y="9" width="26" height="14" fill="{LIGHT}" stroke="{DARK}"/>' + text("KB", 16, 20, 10, DARK))
ICONS[252] = ("column_priority", circle(16, 16, 13, RED) + text("!", 16, 24, 20, PAPER))
ICONS[253] = ("column_status", envelope(3, 8, 20, 14) + flag(22, 8))
# The sort commands: a column's picture each (Mailfolder 254 to Status 261), then the two
# directions: A above Z with a downward arrow, Z above A with an upward one.
SORTS = {254: ("sort_mailfolder", folder()), 255: ("sort_from", person()), 256: ("sort_subject", document(lines=3) + text("S", 16, 28, 10, BLUE)),
         257: ("sort_to", person(12) + arrow("right", 24, 24, 5, GREEN, 2.5)), 258: ("sort_date", calendar()),
         259: ("sort_size", f'<rect x="3" y="9" width="26" height="14" fill="{LIGHT}" stroke="{DARK}"/>' + text("KB", 16, 20, 10, DARK)),
         260: ("sort_priority", circle(16, 16, 13, RED) + text("!", 16, 24, 20, PAPER)), 261: ("sort_status", flag()),
         262: ("sort_ascending", text("A", 9, 14, 12, BLUE) + text("Z", 9, 28, 12, BLUE) + arrow("down", 23, 16, 10, DARK, 3)),
         263: ("sort_descending", text("Z", 9, 14, 12, BLUE) + text("A", 9, 28, 12, BLUE) + arrow("up", 23, 16, 10, DARK, 3))}
ICONS.update(SORTS)
ICONS[264] = ("previous_highlighted", star(12, 16, 10) + arrow("up", 25, 16, 9, BLUE, 3))
ICONS[265] = ("next_highlighted", star(12, 16, 10) + arrow("down", 25, 16, 9, BLUE, 3))
ICONS[266] = ("select_duplicates", list_lines(4, 6, 24, 5) + f'<rect x="3" y="10" width="26" height="5" fill="none" stroke="{RED}" stroke-width="1.5"/>')
ICONS[267] = ("select_originals", list_lines(4, 6, 24, 5) + f'<rect x="3" y="5" width="26" height="5" fill="none" stroke="{GREEN}" stroke-width="1.5"/>')
ICONS[268] = ("select_highlighted", list_lines(4, 6, 24, 5) + f'<rect x="3" y="14.5" width="26" height="5" fill="#ffe14d" opacity="0.7"/>')
ICONS[269] = ("select_all", f'<rect x="3" y="4" width="26" height="25" fill="{LIGHT}" stroke="{BLUE}" stroke-dasharray="2,1.5"/>' + list_lines(5, 7, 22, 5))
ICONS[270] = ("text_larger", text("A", 12, 26, 22, DARK) + '<path d="M25 6 V16 M20 11 H30" stroke="#2e9b46" stroke-width="3"/>')
ICONS[271] = ("text_smaller", text("A", 12, 26, 15, DARK) + '<path d="M20 11 H30" stroke="#d23a2f" stroke-width="3"/>')
for number, (name, size) in {272: ("text_size_very_large", 15), 273: ("text_size_large", 13), 274: ("text_size_medium", 11),
                             275: ("text_size_small", 9), 276: ("text_size_very_small", 7.5)}.items():
    ICONS[number] = (name, (text("Abc", 24, 8 + size / 2.6, size, DARK, "normal", "middle", "Tahoma, DejaVu Sans, sans-serif"), 48, 16))
ICONS[279] = ("update", circle(16, 16, 13, "#5aa0e6", DARK, 1.5)
              + '<path d="M3 16 H29 M16 3 C8 10 8 22 16 29 C24 22 24 10 16 3" fill="none" stroke="#1f4e8c" stroke-width="1.2"/>'
              + badge(GREEN, arrow("down", 23, 23, 4, PAPER, 2.5)))
ICONS[291] = ("menu_default", circle(16, 16, 4, GREY))
ICONS[292] = ("menu_checked", f'<rect x="1.5" y="1.5" width="29" height="29" rx="3" fill="#cfe3fb" fill-opacity="0.55" stroke="{BLUE}" stroke-width="1.5"/>')
ICONS[293] = ("menu_highlight", f'<rect x="1.5" y="1.5" width="29" height="29" rx="3" fill="#ffffff" fill-opacity="0.25" stroke="#7aa0d2" stroke-width="1.5"/>')
ICONS[294] = ("report_bug", '<ellipse cx="16" cy="18" rx="7" ry="9" fill="#5b3b1e" stroke="#2b1a0b"/>' + circle(16, 8, 4, "#2b1a0b")
              + "".join(f'<line x1="{16 + s * 6}" y1="{y}" x2="{16 + s * 12}" y2="{y + d}" stroke="#2b1a0b" stroke-width="2"/>'
                        for s in (-1, 1) for y, d in ((13, -3), (18, 0), (23, 3))))
ICONS[295] = ("suggest_feature", circle(16, 12, 9, "#ffe14d", "#a88f00") + f'<rect x="12" y="21" width="8" height="7" rx="1" fill="{GREY}"/>')
ICONS[296] = ("testimonial", '<path d="M4 6 H28 V21 H14 L8 27 V21 H4 Z" fill="#dbe8fa" stroke="#23395d" stroke-width="1.5"/>' + star(16, 13, 6))
ICONS[299] = ("always_on_top", window(3, 10, 20, 18) + '<path d="M22 3 L29 10 L25 11 L20 16 L21 20 L12 11 L16 12 L21 7 Z" fill="#d23a2f" stroke="#8e1c14"/>')
FUNNEL = '<path d="M4 5 H28 L19 16 V26 L13 29 V16 Z" fill="#dbe8fa" stroke="#23395d" stroke-width="1.5"/>'
ICONS[300] = ("filters_all", FUNNEL + badge(GREEN, text("&amp;", 23, 27, 11, PAPER)))
ICONS[301] = ("filters_any", FUNNEL + badge(BLUE, text("|", 23, 27, 11, PAPER)))
ICONS[302] = ("filters_suspend", FUNNEL + badge(AMBER, '<rect x="20" y="19" width="2.2" height="8" fill="#fff"/><rect x="24" y="19" width="2.2" height="8" fill="#fff"/>'))
ICONS[303] = ("remove", circle(16, 16, 13, RED) + f'<rect x="8" y="14" width="16" height="4" fill="{PAPER}"/>')
ICONS[304] = ("toggle_highlight", list_lines(4, 6, 24, 5) + '<rect x="3" y="14.5" width="26" height="5" fill="#ffe14d" opacity="0.8"/>'
              + '<path d="M20 30 L30 20 L27 17 L17 27 Z" fill="#2e9b46"/>')
ICONS[307] = ("clear_marks", document(3, 3, 20, 26, 5) + '<rect x="5" y="16" width="16" height="5" fill="#ffe14d" opacity="0.8"/>' + badge(RED, cross(23, 23, 3)))
ICONS[308] = ("category", "".join(f'<line x1="5" y1="{y}" x2="27" y2="{y}" stroke="{GREY}" stroke-width="2"/>' for y in (8, 16, 24))
              + "".join(circle(x, y, 3.5, BLUE, DARK, 1.2) for x, y in ((11, 8), (21, 16), (14, 24))))
ICONS[309] = ("refresh", '<path d="M25 11 A10 10 0 1 0 26 19" fill="none" stroke="#2e9b46" stroke-width="3.5" stroke-linecap="round"/>'
              + '<polygon points="20,10 28,4 29,13" fill="#2e9b46"/>')
ICONS[310] = ("end_session", f'<rect x="5" y="3" width="15" height="26" fill="{LIGHT}" stroke="{DARK}" stroke-width="1.5"/>'
              + arrow("right", 21, 16, 7, RED, 3))
ICONS[311] = ("stack", window(2, 2, 18, 14) + window(7, 8, 18, 14) + window(12, 14, 18, 14))
ICONS[312] = ("move_down", arrow("down", 16, 16, 11, BLUE, 4))
ICONS[313] = ("move_up", arrow("up", 16, 16, 11, BLUE, 4))
ICONS[314] = ("edit", document(3, 3, 18, 26, 4) + '<path d="M14 27 L15 22 L27 10 L31 14 L19 26 Z" fill="#e8a21a" stroke="#7a5200"/>')


def round_button(glyph, state):
    """A 40 x 40 picture of an elliptic button: normal, hover (lit) or pressed (sunk)."""
    shade = {"normal": ("#eaf2fc", "#b9d1ea"), "hover": ("#ffffff", "#cfe3fb"), "pressed": ("#b9d1ea", "#93b5dc")}[state]
    return (f'<rect width="40" height="40" fill="{FACE}"/>'
            f'<defs><radialGradient id="g" cx="0.4" cy="0.35" r="0.7"><stop offset="0" stop-color="{shade[0]}"/>'
            f'<stop offset="1" stop-color="{shade[1]}"/></radialGradient></defs>'
            f'<circle cx="20" cy="20" r="19" fill="url(#g)"/>' + glyph)


MENU_GLYPH = "".join(f'<rect x="11" y="{y}" width="18" height="3.2" rx="1.5" fill="{DARK}"/>' for y in (12.5, 18.5, 24.5))
COMPARE_GLYPH = (f'<path d="M8 10 H16 L19 13 V30 H8 Z" fill="{PAPER}" stroke="{DARK}" stroke-width="1.3"/>'
                 f'<path d="M21 10 H29 L32 13 V30 H21 Z" fill="{PAPER}" stroke="{DARK}" stroke-width="1.3"/>'
                 + "".join(f'<line x1="10" y1="{y}" x2="17" y2="{y}" stroke="{GREY}" stroke-width="1.3"/>'
                           f'<line x1="23" y1="{y}" x2="30" y2="{y}" stroke="{GREY if y != 21 else RED}" stroke-width="1.3"/>'
                           for y in (17, 21, 25)))
BITMAPS = {
    288: ("compare_button_normal", (round_button(COMPARE_GLYPH, "normal"), 40, 40)),
    289: ("compare_button_hover", (round_button(COMPARE_GLYPH, "hover"), 40, 40)),
    290: ("compare_button_pressed", (round_button(COMPARE_GLYPH, "pressed"), 40, 40)),
    316: ("menu_button_normal", (round_button(MENU_GLYPH, "normal"), 40, 40)),
    317: ("menu_button_pressed", (round_button(MENU_GLYPH, "pressed"), 40, 40)),
    318: ("menu_button_hover", (round_button(MENU_GLYPH, "hover"), 40, 40)),
}
# The About box's face: as large as the box (500 x 270), so that it fills it.
ABOUT = ('<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff"/>'
         '<stop offset="1" stop-color="#d4e3ff"/></linearGradient></defs>'
         '<rect width="500" height="270" fill="url(#sky)"/>'
         '<path d="M0 200 C110 168 210 228 325 196 C400 175 450 186 500 170 V270 H0 Z" fill="#bcd3f7"/>'
         '<path d="M0 228 C135 200 250 256 375 222 C435 206 470 212 500 203 V270 H0 Z" fill="#a4c2f0"/>'
         + "".join(f'<g opacity="0.13" transform="translate({x} {y}) rotate({r})">{envelope(0, 0, 44, 30, PAPER, DARK)}</g>'
                   for x, y, r in ((380, 34, -12), (425, 100, 8), (345, 118, -4), (440, 22, 14), (40, 110, 6))))
BITMAPS[321] = ("about_background", (ABOUT, 500, 270))

HAND = ('<path d="M11 2.5 C12.4 2.5 13 3.4 13 4.6 V12 C13.4 11 15.9 11 16.2 12.6 C16.8 11.6 19.2 11.7 19.4 13.4 '
        'C20 12.6 22.4 12.8 22.5 14.6 V21 C22.5 25 20.3 28.5 16.5 28.5 H14 C11.6 28.5 10.3 27.4 9 25.6 L4.4 19.2 '
        'C3.6 18 4.2 16.7 5.5 16.6 C6.5 16.5 7.3 17.2 9 19 V4.6 C9 3.4 9.6 2.5 11 2.5 Z" fill="#ffffff" stroke="#000000" stroke-width="1.3" stroke-linejoin="round"/>'
        '<path d="M13 12 V18 M16.2 12.6 V18 M19.4 13.4 V18" stroke="#000" stroke-width="1"/>')
SIZE_WE = ('<path d="M2 16 L8 10 V13.5 H24 V10 L30 16 L24 22 V18.5 H8 V22 Z" fill="#ffffff" stroke="#000000" stroke-width="1.3" stroke-linejoin="round"/>'
           '<rect x="14.6" y="6" width="2.8" height="20" fill="#000"/>')
CURSORS = {315: ("hand", HAND, 11, 3), 30980: ("size_we", SIZE_WE, 16, 16)}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in os.listdir(OUT):
        if name.endswith(".svg"):
            os.remove(os.path.join(OUT, name))
    rows = []

    def write(number, kind, name, picture, hot=(0, 0)):
        body, w, h = picture if isinstance(picture, tuple) else (picture, 32, 32)
        file = f"{kind.lower()}_{number}_{name}.svg"
        with open(os.path.join(OUT, file), "w", encoding="utf-8") as out:
            out.write(svg(body, w, h))
        rows.append(f'    {{{number}, ResourceKind::{kind}, "{file}", {hot[0]}, {hot[1]}}},')

    for number in sorted(ICONS):
        write(number, "Icon", *ICONS[number])
    for number in sorted(BITMAPS):
        write(number, "Bitmap", *BITMAPS[number])
    for number in sorted(CURSORS):
        name, body, x, y = CURSORS[number]
        write(number, "Cursor", name, body, (x, y))
    with open(TABLE, "w", encoding="utf-8") as out:
        out.write("// Written by scripts/draw-resource-images.py: resource number, kind, file in images/, hot spot.\n")
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
