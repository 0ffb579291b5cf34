#!/usr/bin/env python3
"""Writes the panel's SVG drawings into resources/panel/.

Run:  python3 tools/artwork/make_artwork.py          (writes the files)
      python3 tools/artwork/make_artwork.py --check  (fails if a committed file differs)
The SVG files it writes are committed; edit this script and run it again rather than editing
them by hand.

Lettering is drawn as paths from the small stroke font below (JUCE's SVG parser draws <text>
poorly and fonts differ between machines). Each glyph is a list of polylines on a grid whose
capital letters are 6 units high (y grows downwards, 0 is the cap line, 6 the baseline);
lower-case letters have their x-height at 2 and descend to 8.

Colours: every drawing is written in its normal colouring only. The plug-in makes the other
colourings at run time by overwriting 7-character colour tokens, so all three documents of one
drawing have the same length:
  icons    marks #ffffff, plate #000000 (the level drawing: plate #d11f00)
  toggles  marks #000000, no plate
Captions and the logo have a single colouring.
"""

import math
import os
import sys

MARK = "#ffffff"
PLATE = "#000000"
LEVEL_PLATE = "#d11f00"
TOGGLE_MARK = "#000000"

# ---------------------------------------------------------------------------------------------
# Stroke font: glyph -> (advance width, [polyline, ...])

O_SHAPE = [(1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0)]
P_BOWL = [(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)]

GLYPHS = {
    "A": (4, [[(0, 6), (0, 2), (2, 0), (4, 2), (4, 6)], [(0, 4), (4, 4)]]),
    "B": (4, [[(0, 3), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3), (0, 6), (3, 6), (4, 5),
               (4, 4), (3, 3)]]),
    "C": (4, [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5)]]),
    "D": (4, [[(0, 0), (0, 6), (2.5, 6), (4, 4.5), (4, 1.5), (2.5, 0), (0, 0)]]),
    "E": (4, [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]]),
    "F": (4, [[(4, 0), (0, 0), (0, 6)], [(0, 3), (3, 3)]]),
    "G": (4, [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 3.5),
               (2.5, 3.5)]]),
    "H": (4, [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]]),
    "I": (2, [[(0, 0), (2, 0)], [(1, 0), (1, 6)], [(0, 6), (2, 6)]]),
    "K": (4, [[(0, 0), (0, 6)], [(4, 0), (0, 3.6)], [(1.4, 2.35), (4, 6)]]),
    "L": (4, [[(0, 0), (0, 6), (4, 6)]]),
    "M": (5, [[(0, 6), (0, 0), (2.5, 3.5), (5, 0), (5, 6)]]),
    "N": (4, [[(0, 6), (0, 0), (4, 6), (4, 0)]]),
    "O": (4, [O_SHAPE]),
    "P": (4, [P_BOWL]),
    "Q": (4, [O_SHAPE, [(2.5, 4.5), (4.2, 6.3)]]),
    "R": (4, [P_BOWL, [(2, 3), (4, 6)]]),
    "S": (4, [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 2), (1, 3), (3, 3), (4, 4), (4, 5), (3, 6),
               (1, 6), (0, 5)]]),
    "T": (4, [[(0, 0), (4, 0)], [(2, 0), (2, 6)]]),
    "U": (4, [[(0, 0), (0, 5), (1, 6), (3, 6), (4, 5), (4, 0)]]),
    "V": (4, [[(0, 0), (2, 6), (4, 0)]]),
    "W": (5, [[(0, 0), (1.2, 6), (2.5, 2.5), (3.8, 6), (5, 0)]]),
    "X": (4, [[(0, 0), (4, 6)], [(4, 0), (0, 6)]]),
    "Y": (4, [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]]),
    "Z": (4, [[(0, 0), (4, 0), (0, 6), (4, 6)]]),
    "-": (3, [[(0.3, 3.3), (2.7, 3.3)]]),
    "1": (3, [[(0.2, 1.5), (1.8, 0), (1.8, 6)], [(0.2, 6), (3, 6)]]),
    "2": (4, [[(0, 1), (1, 0), (3, 0), (4, 1), (4, 2.2), (0, 6), (4, 6)]]),
    "3": (4, [[(0, 1), (1, 0), (3, 0), (4, 1), (4, 2), (3, 3), (4, 4), (4, 5), (3, 6), (1, 6),
               (0, 5)], [(1.5, 3), (3, 3)]]),
    "4": (4, [[(3, 6), (3, 0), (0, 4), (4, 4)]]),
    "5": (4, [[(4, 0), (0, 0), (0, 2.8), (3, 2.8), (4, 3.8), (4, 5), (3, 6), (1, 6), (0, 5)]]),
    "6": (4, [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 4), (3, 3),
               (0, 3)]]),
    "e": (4, [[(0, 4), (4, 4), (4, 3), (3, 2), (1, 2), (0, 3), (0, 5), (1, 6), (3.6, 6)]]),
    "l": (2, [[(0.5, 0), (0.5, 5), (1.5, 6)]]),
    "p": (4, [[(0, 2), (0, 8)], [(0, 3), (1, 2), (3, 2), (4, 3), (4, 5), (3, 6), (1, 6),
               (0, 5)]]),
    "o": (4, [[(1, 2), (3, 2), (4, 3), (4, 5), (3, 6), (1, 6), (0, 5), (0, 3), (1, 2)]]),
    "d": (4, [[(4, 0), (4, 6)], [(4, 3), (3, 2), (1, 2), (0, 3), (0, 5), (1, 6), (3, 6),
               (4, 5)]]),
    "i": (1, [[(0.5, 2), (0.5, 6)], [(0.5, 0.3), (0.5, 0.4)]]),
    "t": (3, [[(1, 0.5), (1, 5), (2, 6), (3, 6)], [(0, 2), (2.8, 2)]]),
    " ": (2.5, []),
}

LETTER_GAP = 1.6


def num(v):
    """Short decimal form of a coordinate."""
    text = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def text_width(text, scale=1.0):
    widths = [GLYPHS[c][0] for c in text]
    return (sum(widths) + LETTER_GAP * (len(widths) - 1)) * scale


def text_polylines(text, x, y, scale):
    """Polylines of a text whose cap line starts at (x, y), glyph units scaled by scale."""
    lines = []
    for c in text:
        advance, strokes = GLYPHS[c]
        for stroke in strokes:
            lines.append([(x + px * scale, y + py * scale) for px, py in stroke])
        x += (advance + LETTER_GAP) * scale
    return lines


def centred_text(text, cx, cy, cap_height):
    """Polylines of a text centred on (cx, cy), cap height cap_height."""
    scale = cap_height / 6.0
    return text_polylines(text, cx - text_width(text, scale) / 2, cy - cap_height / 2, scale)


def path_data(polylines, closed=False):
    parts = []
    for line in polylines:
        parts.append("M" + " L".join(f"{num(x)} {num(y)}" for x, y in line)
                     + (" Z" if closed else ""))
    return " ".join(parts)


def stroke(polylines, colour, width):
    return (f'<path d="{path_data(polylines)}" fill="none" stroke="{colour}" '
            f'stroke-width="{num(width)}" stroke-linecap="round" stroke-linejoin="round"/>')


def fill(polylines, colour):
    return f'<path d="{path_data(polylines, closed=True)}" fill="{colour}"/>'


def document(width, height, body, note, units=""):
    """An SVG document whose drawable bounds are its own width and height: a frame of the whole
    area (filled, or fill none) comes first."""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}{units}" '
            f'height="{height}{units}" viewBox="0 0 {width} {height}" '
            f'preserveAspectRatio="xMidYMid meet">\n'
            f'<!-- {note}; written by tools/artwork/make_artwork.py -->\n'
            + "\n".join(body) + "\n</svg>\n")


def plate(width, height, colour, radius):
    return (f'<rect x="0" y="0" width="{width}" height="{height}" rx="{num(radius)}" '
            f'fill="{colour}"/>')


def frame(width, height):
    return f'<rect x="0" y="0" width="{width}" height="{height}" fill="none"/>'


# ---------------------------------------------------------------------------------------------
# Wave shapes, each inside the box (x0, y0)-(x1, y1)

def triangle_wave(x0, y0, x1, y1, periods):
    step = (x1 - x0) / (2 * periods)
    points = [(x0, (y0 + y1) / 2)]
    points.append((x0 + step / 2, y0))
    for i in range(1, 2 * periods):
        points.append((x0 + step / 2 + i * step, y1 if i % 2 else y0))
    points.append((x1, (y0 + y1) / 2))
    return [points]


def saw_wave(x0, y0, x1, y1, periods):
    step = (x1 - x0) / periods
    points = [(x0, y1)]
    for i in range(periods):
        points += [(x0 + (i + 1) * step, y0), (x0 + (i + 1) * step, y1)]
    return [points]


def pulse_wave(x0, y0, x1, y1, periods, duty):
    step = (x1 - x0) / periods
    points = [(x0, y1)]
    for i in range(periods):
        left = x0 + i * step
        points += [(left, y1), (left, y0), (left + duty * step, y0), (left + duty * step, y1)]
    points.append((x1, y1))
    return [points]


def curve(function, x0, y0, x1, y1, steps=40):
    """function maps 0..1 to 0 (bottom) .. 1 (top)."""
    return [[(x0 + (x1 - x0) * i / steps, y1 - (y1 - y0) * function(i / steps))
             for i in range(steps + 1)]]


def low_pass(t):
    return 0.75 if t < 0.45 else 0.75 * max(0.0, 1 - ((t - 0.45) / 0.5) ** 1.5)


def resonant_low_pass(t):
    return low_pass(t) + 0.3 * math.exp(-((t - 0.5) / 0.07) ** 2)


def high_pass(t):
    return low_pass(1 - t)


def noise_line(x0, y0, x1, y1, count):
    # a fixed pseudo-random sequence, so the drawing is the same on every run
    values, seed = [], 7
    for _ in range(count + 1):
        seed = (seed * 1103515245 + 12345) % 2147483648
        values.append((seed >> 16) % 1000 / 999.0)
    return [[(x0 + (x1 - x0) * i / count, y0 + (y1 - y0) * v) for i, v in enumerate(values)]]


# ---------------------------------------------------------------------------------------------
# Module icons, at the document sizes the module knobs' icons are laid out for

WAVE_W, WAVE_H = "41.447117", "25.304544"


def module_icon(width, height, marks, note, plate_colour=PLATE, units=""):
    w, h = float(width), float(height)
    body = [plate(width, height, plate_colour, min(w, h) * 0.1)]
    body += marks(w, h)
    return document(width, height, body, note, units)


def text_marks(lines, cap_ratio):
    def marks(w, h):
        cap = h * cap_ratio
        gap = (h - cap * len(lines)) / (len(lines) + 1)
        widest = max(text_width(t, cap / 6.0) for t in lines)
        if widest > w * 0.86:                     # keep long words inside the plate
            cap *= w * 0.86 / widest
        out = []
        for i, t in enumerate(lines):
            cy = gap + cap / 2 + i * (cap + gap) if len(lines) > 1 else h / 2
            out += centred_text(t, w / 2, cy, cap)
        return [stroke(out, MARK, cap * 0.17)]
    return marks


def wave_marks(shape):
    def marks(w, h):
        return [stroke(shape(w * 0.12, h * 0.2, w * 0.88, h * 0.8), MARK, h * 0.075)]
    return marks


def filter_marks(function):
    def marks(w, h):
        x0, y0, x1, y1 = w * 0.12, h * 0.18, w * 0.88, h * 0.82
        axes = [[(x0, y0), (x0, y1), (x1, y1)]]
        return [stroke(axes, MARK, h * 0.04), stroke(curve(function, x0 + 1, y0, x1, y1 - 1.5),
                                                         MARK, h * 0.075)]
    return marks


def level_marks(w, h):
    # a rising ramp and, right of it, a full-height bar
    ramp = [[(w * 0.14, h * 0.8), (w * 0.62, h * 0.8), (w * 0.62, h * 0.2)]]
    bar = [[(w * 0.72, h * 0.2), (w * 0.86, h * 0.2), (w * 0.86, h * 0.8), (w * 0.72, h * 0.8)]]
    return [fill(ramp + bar, MARK)]


MODULE_ICONS = [
    ("masterPitchIcon", "60.647785", "27.477957", text_marks(["MASTER", "PITCH"], 0.27),
     "master pitch"),
    ("pitchIcon", "45.000099", "12.96875", text_marks(["PITCH"], 0.5), "oscillator pitch"),
    ("triangleIcon", WAVE_W, WAVE_H, wave_marks(lambda *b: triangle_wave(*b, 2)),
     "triangle wave level"),
    ("sawtoothIcon", WAVE_W, WAVE_H, wave_marks(lambda *b: saw_wave(*b, 2)),
     "sawtooth wave level"),
    ("pwmIcon", "35.09375", "13.28135", text_marks(["PWM"], 0.5), "pulse width modulation"),
    ("pwmLevelIcon", WAVE_W, WAVE_H, wave_marks(lambda *b: pulse_wave(*b, 3, 0.3)),
     "pulse wave level"),
    ("phaseModIcon", "50.843849", "27.71875", text_marks(["PHASE", "MOD"], 0.27),
     "phase modulation depth"),
    ("squareIcon", WAVE_W, WAVE_H, wave_marks(lambda *b: pulse_wave(*b, 2, 0.5)),
     "square wave level"),
    ("subIcon", "32.8125", "13.28125", text_marks(["SUB"], 0.5), "sub-oscillator level"),
    ("noiseIcon", "39.963913", "27.731337",
     lambda w, h: [stroke(noise_line(w * 0.1, h * 0.2, w * 0.9, h * 0.8, 22), MARK, h * 0.06)],
     "noise level"),
    ("lowPassFrequencyIcon", WAVE_W, WAVE_H, filter_marks(low_pass), "low-pass cut-off"),
    ("resonanceIcon", WAVE_W, WAVE_H, filter_marks(resonant_low_pass), "filter resonance"),
    ("highPassFrequencyIcon", WAVE_W, WAVE_H, filter_marks(high_pass), "high-pass cut-off"),
    ("feedbackIcon", "33.312599", "27.093851", text_marks(["FEED", "BACK"], 0.27),
     "feedback and external input level"),
]


# ---------------------------------------------------------------------------------------------
# Active-module icons: sized for the panel's icon areas (words about 2.7:1, slider rows 3.4:1)

WORD_W, WORD_H = "48", "18"
ROW_W, ROW_H = "54", "16"


def envelope_icon(name, filled_part, arrow):
    """An envelope outline (rise, fall, level, fall) with one part filled."""
    w, h = float(ROW_W), float(ROW_H)
    base, top, level = h * 0.84, h * 0.16, h * 0.45
    start = w * (0.26 if arrow else 0.1)
    xs = [start, start + w * 0.16, start + w * 0.30, w * 0.74, w * 0.9]
    points = [(xs[0], base), (xs[1], top), (xs[2], level), (xs[3], level), (xs[4], base)]
    body = [plate(ROW_W, ROW_H, PLATE, 2.4)]
    if filled_part is not None:
        a, b = points[filled_part], points[filled_part + 1]
        body.append(fill([[(a[0], base), a, b, (b[0], base)]], MARK))
    body.append(stroke([[(xs[0] - w * 0.04, base)] + points + [(xs[4] + w * 0.04, base)]],
                       MARK, h * 0.07))
    if arrow:
        ax = w * 0.13
        body.append(stroke([[(ax, top), (ax, base - h * 0.08)],
                            [(ax - w * 0.05, base - h * 0.3), (ax, base - h * 0.08),
                             (ax + w * 0.05, base - h * 0.3)]], MARK, h * 0.07))
    parts = {None: "delay", 0: "attack", 1: "decay", 2: "sustain", 3: "release"}
    return name, document(ROW_W, ROW_H, body, "envelope " + parts[filled_part])


def preset_icon(digit):
    w, h = 20.0, 24.0
    body = [plate("20", "24", PLATE, 5.0),
            stroke(centred_text(digit, w / 2, h / 2, 13), MARK, 2.2)]
    return f"preset{digit}Icon", document("20", "24", body, "preset button " + digit)


def word_icon(name, word, width, height, note):
    return name, module_icon(width, height, text_marks([word], 0.42), note)


def lfo_waveform_icon():
    w, h = float(WORD_W), float(WORD_H)
    mid = w * 0.5
    wave = triangle_wave(w * 0.1, h * 0.22, mid - w * 0.03, h * 0.78, 1)
    wave += pulse_wave(mid + w * 0.03, h * 0.22, w * 0.9, h * 0.78, 1, 0.5)
    body = [plate(WORD_W, WORD_H, PLATE, 2.4), stroke(wave, MARK, h * 0.075)]
    return "lfoWaveformIcon", document(WORD_W, WORD_H, body, "LFO waveform")


def active_module_icons():
    icons = [preset_icon(str(d)) for d in range(1, 6)]
    icons.append(word_icon("noteIcon", "NOTE", WORD_W, WORD_H, "note modulation"))
    icons.append(word_icon("velocityIcon", "VELOCITY", WORD_W, WORD_H, "velocity modulation"))
    for n in range(1, 5):
        icons.append(word_icon(f"m{n}Icon", f"M{n}", WORD_W, WORD_H, f"m{n} modulation"))
    icons.append(lfo_waveform_icon())
    icons.append(word_icon("frequencyIcon", "FREQUENCY", ROW_W, ROW_H, "LFO frequency"))
    icons.append(envelope_icon("egDelayIcon", None, True))
    icons.append(envelope_icon("egAttackIcon", 0, False))
    icons.append(envelope_icon("egDecayIcon", 1, False))
    icons.append(envelope_icon("egSustainIcon", 2, False))
    icons.append(envelope_icon("egReleaseIcon", 3, False))
    return icons


# ---------------------------------------------------------------------------------------------
# Toggle glyphs: dot-matrix glyphs 7 dots high, as on the synthesizer's display

TOGGLES = {
    "singleShotToggle": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    # a circle open at the right, its upper end an arrow head pointing down (a wider glyph)
    "repeatToggle": ["0011100", "0100010", "1000111", "1000010", "1000000", "0100010",
                     "0011100"],
    "restartToggle": ["00100", "00100", "00100", "00100", "10101", "01110", "00100"],
}


def toggle_document(name, rows):
    dot, pitch, margin = 1.7, 2.0, 1.0
    squares = []
    for r, row in enumerate(rows):
        for c, on in enumerate(row):
            if on == "1":
                x, y = margin + c * pitch, margin + r * pitch
                squares.append([(x, y), (x + dot, y), (x + dot, y + dot), (x, y + dot)])
    columns = len(rows[0])
    width = num(2 * margin + (columns - 1) * pitch + dot)
    height = num(2 * margin + (len(rows) - 1) * pitch + dot)
    notes = {"singleShotToggle": "single-shot toggle", "repeatToggle": "repeat toggle",
             "restartToggle": "restart toggle"}
    return document(width, height, [frame(width, height), fill(squares, TOGGLE_MARK)],
                    notes[name])


# ---------------------------------------------------------------------------------------------
# Captions: outline lettering (a white letter inside a black rim) for the section lines

CAPTIONS = [
    ("caption01Oscillator1", "OSCILLATOR 1"),
    ("caption02Oscillator2", "OSCILLATOR 2"),
    ("caption03Oscillator3", "OSCILLATOR 3"),
    ("caption04Mixer", "MIXER"),
    ("caption05LowPass1", "LOW-PASS FILTER 1"),
    ("caption06HighPass", "HIGH-PASS FILTER"),
    ("caption07LowPass2", "LOW-PASS FILTER 2"),
    ("caption08Output", "OUTPUT"),
    ("caption09Modulation", "MODULATION"),
    None,                                             # the LFO badge
    ("caption11Lfo", "LFO"),
    ("caption12Envelope", "ENVELOPE"),
]

CAPTION_H = 20.0
CAPTION_CAP = 13.0


def caption_document(text):
    lines = centred_text(text, 0, CAPTION_H / 2, CAPTION_CAP)
    width = text_width(text, CAPTION_CAP / 6) + 8
    lines = [[(x + width / 2, y) for x, y in line] for line in lines]
    w, h = num(width), num(CAPTION_H)
    body = [frame(w, h), stroke(lines, "#000000", 3.6), stroke(lines, "#ffffff", 1.5)]
    return document(w, h, body, "caption " + text.lower())


def lfo_badge_document():
    w, h = 40.0, 20.0
    wave = pulse_wave(w * 0.1, h * 0.25, w * 0.48, h * 0.75, 1, 0.5)
    wave += triangle_wave(w * 0.54, h * 0.25, w * 0.9, h * 0.75, 1)
    body = [plate("40", "20", "#000000", 0), stroke(wave, "#ffffff", 1.6)]
    return document("40", "20", body, "badge of the global LFO")


# ---------------------------------------------------------------------------------------------
# Logo: the editor's name in yellow on a dark plate, the synthesizer's name below a wave

def logo_document():
    w, h = 120.0, 64.0
    name_lines = centred_text("KelpoEdit", w / 2, 21, 14)
    synth_lines = centred_text("KELPO-6", w / 2, 52, 8)
    wave = curve(lambda t: 0.5 + 0.4 * math.sin(t * 6 * math.pi) * (1 - t), 12, 37, 108, 43, 60)
    body = [plate("120", "64", "#1a1a1a", 9),
            f'<rect x="3" y="3" width="114" height="58" rx="7" fill="none" stroke="#fff12d" '
            f'stroke-width="1"/>',
            stroke(name_lines, "#000000", 5.2), stroke(name_lines, "#fff12d", 2.8),
            stroke(wave, "#d11f00", 1.4),
            stroke(synth_lines, "#ffffff", 1.4)]
    return document("120", "64", body, "logo of the editor")


# ---------------------------------------------------------------------------------------------

def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    out = os.path.normpath(os.path.join(root, "resources", "panel"))
    os.makedirs(out, exist_ok=True)
    files = {}
    for name, width, height, marks, note in MODULE_ICONS:
        files[name] = module_icon(width, height, marks, note)
    # The level drawing is white marks on a red plate (not red marks on white), so that every
    # icon's normal colouring has white marks and the same tokens make its other colourings.
    files["levelIcon"] = module_icon("10.557468", "6.4400449", level_marks,
                                     "level: white ramp and bar on a red plate",
                                     LEVEL_PLATE, "mm")
    for name, doc in active_module_icons():
        files[name] = doc
    for name, rows in TOGGLES.items():
        files[name] = toggle_document(name, rows)
    for entry in CAPTIONS:
        if entry is not None:
            files[entry[0]] = caption_document(entry[1])
    files["caption10LfoBadge"] = lfo_badge_document()
    files["kelpoLogo"] = logo_document()
    if "--check" in sys.argv[1:]:
        stale = [name for name, doc in files.items() if read(os.path.join(out, name + ".svg")) != doc]
        stale += [f for f in os.listdir(out) if f.endswith(".svg") and f[:-4] not in files]
        for name in stale:
            print(f"differs from the generator: {name}")
        return 1 if stale else 0
    for name, doc in files.items():
        with open(os.path.join(out, name + ".svg"), "w", encoding="ascii", newline="\n") as f:
            f.write(doc)
    print(f"wrote {len(files)} drawings into {out}")
    return 0


def read(path):
    try:
        with open(path, encoding="ascii", newline="") as f:
            return f.read()
    except OSError:
        return None


if __name__ == "__main__":
    sys.exit(main())
