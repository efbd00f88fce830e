#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""How faithfully escp: prints the streams of drivers nobody here wrote.

    fidelity.py ESCPRINT --check PRODUCER   one producer, as a test
    fidelity.py ESCPRINT --report           the table of every producer
    fidelity.py --list                      the producers' names
    fidelity.py --self-test                 the measure, on known pages

One test page, drawn below in PostScript (text, lines, filled shapes, a
grey ramp, a 50 % grey box, a black box and six colour boxes), is turned
into printer bytes by each producer: Ghostscript's Epson devices, CUPS's
rastertoepson, and Gutenprint through the CUPS filters run by hand (no
CUPS server is involved). escprint sends the bytes through an ordinary
script of one insertion line to ESCPRINT_LPT1=escp:DIR, and its pages are
compared with Ghostscript's own rendering of the test page at the same
resolution (pngmono, or pnggray for producers that dither their own way):

- pages: one page in must give one page out;
- size: the page's size in inches, from its PNG's width, height and
  resolution, within 1 % of US letter;
- IoU of black: the ink of both on a 60 dpi grid (a cell is ink where at
  least half of it is dark), leaving out the ramp and the boxes of grey
  and colour, the escprint page moved by up to three quarters of an inch
  each way to where it agrees best, as the printable area of each printer
  starts elsewhere: the ink in both over the ink in either;
- the grey and the black box: their mean darkness (0 paper, 1 full ink),
  beside the same figure of Ghostscript's own rendering;
- the colour boxes (for producers that print colour): the hue of each
  box's mean colour, right within HUE_TOLERANCE degrees.

A producer reaches the aims when its page count and size are right and
its figures are: IOU_AIM, BLACK_AIM, GREY_AIM for its kind of screen, and
every hue. Those in MUST_HOLD must have the right page count and size and
an IoU of at least MUST_REACH, or their test fails; those in
PRODUCER_WRONG, whose own stream is wrong, must print it as it is (its
pages and its ink), and any other would be measured and reported (ctest
shows them as skipped unless they reach the aims). --check exits with 0
(holds), 1 (fails) or 77 (measured only, or a tool is missing).
"""
import array
import colorsys
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib



# The producers whose streams the printer renders: every one must hold.
MUST_HOLD = ["epson", "eps9mid", "eps9high", "ibmpro", "cups9", "epson-180", "lq850", "necp6",
             "epsonc", "cups24", "st800", "stcolor", "stcolor-delta", "gutenprint", "gp-400",
             "gp-400-720", "gp-880", "gp-3000", "gp-c88", "gp-c88-720", "gp-sx100", "gp-cx4800",
             "gp-r220"]

# Producers whose own stream is wrong (docs/inkjet.md), held to printing it
# as it is: photoex's rows are half the page wide and inverted, so its ink
# covers the page, and its bands run past its bottom margin into a second
# page. A change in how the printer draws them fails; their aims are not
# theirs to reach.
PRODUCER_WRONG = {"photoex": {"pages": 2, "grey_at_least": 0.95}}

# The IoU of black they must reach: a floor under today's figures (0.93 to
# 1.00), so that a change that moves or loses ink fails.
MUST_REACH = 0.85

GRID = 60  # dots per inch of the grid the ink is compared on
# The furthest move, in cells, when aligning. st800's job has no page
# format and moves only from where the printer starts; Ghostscript's own
# page puts that start 0.68 inch down and 0.24 inch in, where an ESC/P2
# printer starts 1/8 inch in: escprint's page of it lies 0.55 inch higher.
SHIFT = GRID * 3 // 4
LETTER = (8.5, 11.0)

TEST_PAGE = b"""%!PS
<< /PageSize [612 792] >> setpagedevice
/Helvetica-Bold findfont 30 scalefont setfont
72 690 moveto (Fidelity test page) show
/Times-Roman findfont 16 scalefont setfont
72 660 moveto (The quick brown fox jumps over the lazy dog.) show
72 640 moveto (Pack my box with five dozen liquor jugs: 0123456789.) show
/Courier findfont 12 scalefont setfont
72 620 moveto (Courier 12: ESC/P, 9-pin, 24-pin and raster.) show
3 setlinewidth 72 600 moveto 540 600 lineto stroke
1 setlinewidth 72 590 moveto 540 590 lineto stroke
2 setlinewidth 72 580 moveto 540 420 lineto stroke
540 580 moveto 540 420 lineto stroke
newpath 200 480 70 0 360 arc fill
newpath 330 410 moveto 400 560 lineto 470 410 lineto closepath fill
4 setlinewidth 300 300 240 80 rectstroke
0 1 9 { /i exch def 1 i 1 add 10 div sub setgray
        72 i 46.8 mul add 120 46.8 90 rectfill } for
0.5 setgray 72 225 60 60 rectfill
0 setgray 144 225 60 60 rectfill
1 0 0 setrgbcolor 216 225 48 60 rectfill
0 1 0 setrgbcolor 270 225 48 60 rectfill
0 0 1 setrgbcolor 324 225 48 60 rectfill
0 1 1 setrgbcolor 378 225 48 60 rectfill
1 0 1 setrgbcolor 432 225 48 60 rectfill
1 1 0 setrgbcolor 486 225 48 60 rectfill
showpage
"""

# The boxes of the test page in points from its bottom left: x, y, width,
# height; the colour boxes with the hue each must show, in degrees.
GREY_BOX = (72, 225, 60, 60)
BLACK_BOX = (144, 225, 60, 60)
COLOUR_BOXES = [("red", 0, (216, 225, 48, 60)), ("green", 120, (270, 225, 48, 60)),
                ("blue", 240, (324, 225, 48, 60)), ("cyan", 180, (378, 225, 48, 60)),
                ("magenta", 300, (432, 225, 48, 60)), ("yellow", 60, (486, 225, 48, 60))]
# What is not black: the grey ramp, the grey box and the colour boxes. The
# IoU of black leaves them out; they are measured as darkness and hue.
NOT_BLACK = [(72, 120, 468, 90), GREY_BOX] + [box for _, _, box in COLOUR_BOXES]
HUE_TOLERANCE = 30  # degrees either way

# Where Gutenprint fits the page: left, right, top and bottom margins in
# points, from the models' data (escp2/model/model_69.xml for the C88,
# model_94.xml for the SX100, model_95.xml for the CX4800, base/r200.xml
# for the R220: <margins media="sheet">). These models can print without
# borders, so their PPDs give the whole sheet as the imageable area and
# the raster is of the whole sheet; printing with borders, as here,
# Gutenprint scales that raster into the margins (across and down apart:
# the test page's 468-point line comes out 454 points long, 9 points in
# from where it would be, and 2.2 points higher), and a real printer
# prints it so. Their reference is the test page scaled the same way.
FITTED = {"gp-c88": (9, 9, 0, 9), "gp-c88-720": (9, 9, 0, 9), "gp-sx100": (9, 9, 0, 9),
          "gp-cx4800": (9, 9, 0, 0), "gp-r220": (9, 9, 0, 9)}


def fitted_box(box, fit):
    """A box of the test page where the page scaled into the margins fit
    puts it (no fit: where it is)."""
    if not fit:
        return box
    left, right, top, bottom = fit
    across, down = (612 - left - right) / 612, (792 - top - bottom) / 792
    x, y, w, h = box
    return (left + x * across, bottom + y * down, w * across, h * down)


def fitted_page(fit):
    """The test page, scaled into the margins fit as Gutenprint does."""
    if not fit:
        return TEST_PAGE
    left, right, top, bottom = fit
    head, rest = TEST_PAGE.split(b"setpagedevice\n", 1)
    return head + b"setpagedevice\n" + b"%d %d translate %d 612 div %d 792 div scale\n" % (
        left, bottom, 612 - left - right, 792 - top - bottom) + rest
# The figures to reach: IoU of black, the black box's darkness, and the
# grey box's, which Gutenprint screens for its own droplets and
# Ghostscript's devices for a dot of their cell, that a real dot darkens.
IOU_AIM, BLACK_AIM = 0.85, 0.9
GREY_AIM = {"gutenprint": (0.35, 0.65), "ghostscript": (0.35, 0.80)}

GS = ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sPAPERSIZE=letter", "-dFIXEDMEDIA"]
CUPS_FILTERS = "/usr/lib/cups/filter"
GUTENPRINT_DRIVER = "/usr/lib/cups/driver/gutenprint.5.3"


class Missing(Exception):
    """A tool the producer needs is not installed."""


def gs_device(device, resolution, *options):
    def make(work):
        if shutil.which("gs") is None:
            raise Missing("gs (Debian: apt-get install ghostscript)")
        out = os.path.join(work, "job.bin")
        subprocess.run(GS + ["-sDEVICE=" + device, "-r" + resolution, "-sOutputFile=" + out] +
                       list(options) + [os.path.join(work, "page.ps")], check=True)
        return out
    return make


def gutenprint(model, colour, dpi):
    """Gutenprint's own CUPS filter, fed by cups-filters' gstoraster, with
    the PPD that Gutenprint's CUPS driver writes for the model, at the
    resolution of the PPD that prints dpi (across x down)."""
    def make(work):
        raster_filter = os.path.join(CUPS_FILTERS, "rastertogutenprint.5.3")
        gstoraster = os.path.join(CUPS_FILTERS, "gstoraster")
        for tool, package in ((GUTENPRINT_DRIVER, "printer-driver-gutenprint"),
                              (raster_filter, "printer-driver-gutenprint"),
                              (gstoraster, "cups-filters")):
            if not os.access(tool, os.X_OK):
                raise Missing("%s (Debian: apt-get install %s)" % (tool, package))
        ppd = os.path.join(work, "printer.ppd")
        with open(ppd, "wb") as out:
            subprocess.run([GUTENPRINT_DRIVER, "cat", "gutenprint.5.3://%s/expert" % model],
                           stdout=out, stderr=subprocess.DEVNULL, check=True)
        # *Resolution NAME/text: "<</HWResolution[X Y]...": the first of dpi.
        with open(ppd, encoding="latin-1") as text:
            names = re.findall(r'^\*Resolution ([^/:]+)/[^:]*:\s*"<</HWResolution\[%s\]'
                               % dpi.replace("x", " "), text.read(), re.M)
        if not names:
            raise Missing("a %s dpi resolution in the %s PPD" % (dpi, model))
        options = "PageSize=Letter ColorModel=%s Resolution=%s" % (colour, names[0])
        env = dict(os.environ, PPD=ppd)
        raster = os.path.join(work, "page.ras")
        out = os.path.join(work, "job.bin")
        # A CUPS filter's arguments: job, user, title, copies, options, file.
        with open(raster, "wb") as ras:
            subprocess.run([gstoraster, "1", "fidelity", "page", "1", options,
                            os.path.join(work, "page.ps")],
                           stdout=ras, stderr=subprocess.DEVNULL, env=env, check=True)
        with open(out, "wb") as job:
            subprocess.run([raster_filter, "1", "fidelity", "page", "1", options, raster],
                           stdout=job, stderr=subprocess.DEVNULL, env=env, check=True)
        return out
    return make


def cups_epson(pins, resolution, rows):
    """CUPS's own Epson 9-pin or 24-pin driver, rastertoepson, from a CUPS
    raster that Ghostscript writes with the PPD its sample driver makes."""
    def make(work):
        raster_filter = os.path.join(CUPS_FILTERS, "rastertoepson")
        for tool, package in (("ppdc", "cups-ppdc"), ("gs", "ghostscript")):
            if shutil.which(tool) is None:
                raise Missing("%s (Debian: apt-get install %s)" % (tool, package))
        if not os.access(raster_filter, os.X_OK):
            raise Missing("%s (Debian: apt-get install cups-filters)" % raster_filter)
        subprocess.run(["ppdc", "-d", work, "/usr/share/cups/drv/sample.drv"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        raster, out = os.path.join(work, "page.ras"), os.path.join(work, "job.bin")
        subprocess.run(GS + ["-sDEVICE=cups", "-r" + resolution, "-dcupsColorSpace=3",
                             "-dcupsBitsPerColor=1", "-dcupsRowCount=%d" % rows,
                             "-sOutputFile=" + raster, os.path.join(work, "page.ps")], check=True,
                       stderr=subprocess.DEVNULL)
        env = dict(os.environ, PPD=os.path.join(work, "epson%d.ppd" % pins))
        with open(out, "wb") as job:
            subprocess.run([raster_filter, "1", "fidelity", "page", "1", "", raster], stdout=job,
                           stderr=subprocess.DEVNULL, env=env, check=True)
        return out
    return make


# name, the stream's kind, ESCPRINT_ESCP_PRINTER for it, its resolution,
# how it is made, the reference it is held against (pngmono for those
# that halftone as Ghostscript does, pnggray for those that dither their
# own way, whose grey is then compared as grey), whose screen it is (the
# grey box's aim) and whether it prints in colour (its boxes' hues).
GP = "gutenprint"
PRODUCERS = [
    ("epson", "9-pin", "fx", "240x72", gs_device("epson", "240x72"), "pngmono", "gs", False),
    ("eps9mid", "9-pin", "fx", "240x216", gs_device("eps9mid", "240x216"), "pngmono", "gs", False),
    ("eps9high", "9-pin", "fx", "240x216", gs_device("eps9high", "240x216"), "pngmono", "gs",
     False),
    ("ibmpro", "9-pin", "fx", "240x72", gs_device("ibmpro", "240x72"), "pngmono", "gs", False),
    ("cups9", "9-pin, CUPS rastertoepson", "fx", "120x72", cups_epson(9, "120x72", 8), "pngmono",
     "gs", False),
    ("epson-180", "24-pin", "lq", "180x180", gs_device("epson", "180x180"), "pngmono", "gs", False),
    ("lq850", "24-pin", "lq", "360x360", gs_device("lq850", "360x360"), "pngmono", "gs", False),
    ("necp6", "24-pin", "lq", "360x360", gs_device("necp6", "360x360"), "pngmono", "gs", False),
    ("epsonc", "24-pin colour", "lq", "180x180", gs_device("epsonc", "180x180"), "pngmono", "gs",
     True),
    ("cups24", "24-pin, CUPS rastertoepson", "lq", "360x360", cups_epson(24, "360x360", 48),
     "pngmono", "gs", False),
    ("st800", "ESC/P2 raster", "escp2", "360x360", gs_device("st800", "360x360"), "pngmono", "gs",
     False),
    ("stcolor", "ESC/P2 colour raster", "escp2", "360x360", gs_device("stcolor", "360x360"),
     "pnggray", "gs", True),
    ("stcolor-delta", "ESC/P2 colour raster, delta rows", "escp2", "360x360",
     gs_device("stcolor", "360x360", "-sOutputCode=deltarow"), "pnggray", "gs", True),
    ("photoex", "ESC/P2, Stylus Photo EX", "escp2-ex", "720x720",
     gs_device("photoex", "720x720"), "pnggray", "gs", True),
    ("gutenprint", "ESC/P2, Stylus Color 400, grey", "escp2-400", "360x360",
     gutenprint("escp2-400", "Gray", "360x360"), "pnggray", GP, False),
    ("gp-400", "ESC/P2, Stylus Color 400", "escp2-400", "360x360",
     gutenprint("escp2-400", "RGB", "360x360"), "pnggray", GP, True),
    ("gp-400-720", "ESC/P2, Stylus Color 400", "escp2-400", "720x720",
     gutenprint("escp2-400", "RGB", "720x720"), "pnggray", GP, True),
    ("gp-880", "ESC/P2, Stylus Color 880", "escp2-880", "360x360",
     gutenprint("escp2-880", "RGB", "360x360"), "pnggray", GP, True),
    ("gp-3000", "ESC/P2, Stylus Color 3000", "escp2-3000", "360x360",
     gutenprint("escp2-3000", "RGB", "360x360"), "pnggray", GP, True),
    ("gp-c88", "ESC/P2, Stylus C88 (stacked)", "escp2-c88", "360x360",
     gutenprint("escp2-c88", "RGB", "360x360"), "pnggray", GP, True),
    ("gp-c88-720", "ESC/P2, Stylus C88 (stacked)", "escp2-c88", "720x720",
     gutenprint("escp2-c88", "RGB", "720x720"), "pnggray", GP, True),
    ("gp-sx100", "ESC/P2, Stylus SX100 (stacked)", "escp2-sx100", "360x360",
     gutenprint("escp2-sx100", "RGB", "360x360"), "pnggray", GP, True),
    ("gp-cx4800", "ESC/P2, Stylus CX4800", "escp2-cx4800", "360x360",
     gutenprint("escp2-cx4800", "RGB", "360x360"), "pnggray", GP, True),
    ("gp-r220", "ESC/P2, Stylus Photo R220", "escp2-r220", "360x360",
     gutenprint("escp2-r220", "RGB", "360x360"), "pnggray", GP, True),
]


def read_png(path, rgb=False):
    """A PNG as (width, height, dpi across, dpi down, rows of darkness):
    a byte a pixel, 0 for white paper, 255 for full ink; or with rgb, rows
    of three bytes a pixel, red, green and blue light."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG" % path)
    at, idat, palette, dpi = 8, [], None, None
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour, interlace = body[8], body[9], body[12]
        elif kind == b"PLTE":
            palette = body
        elif kind == b"pHYs" and body[8] == 1:
            dpi = tuple(round(int.from_bytes(body[i:i + 4], "big") * 0.0254) for i in (0, 4))
        elif kind == b"IDAT":
            idat.append(body)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    if interlace or (depth != 8 and colour not in (0, 3)) or depth == 16:
        raise ValueError("%s: PNG form not read here" % path)
    raw = zlib.decompress(b"".join(idat))
    stride = (width * channels * depth + 7) // 8
    bpp = max(1, channels * depth // 8)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        unfilter(kind, row, previous, bpp)
        previous = row
        convert = light if rgb else darkness
        rows.append(convert(bytes(row), width, depth, colour, channels, palette))
    return width, height, dpi[0], dpi[1], rows


def unfilter(kind, row, previous, bpp):
    if kind == 0:
        return
    n = len(row)
    if kind == 1:
        for i in range(bpp, n):
            row[i] = (row[i] + row[i - bpp]) & 255
    elif kind == 2:
        for i in range(n):
            row[i] = (row[i] + previous[i]) & 255
    elif kind == 3:
        for i in range(n):
            left = row[i - bpp] if i >= bpp else 0
            row[i] = (row[i] + ((left + previous[i]) >> 1)) & 255
    elif kind == 4:
        for i in range(n):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255


# A byte of a 1-bit grey row as eight darkness bytes (a set bit is white).
ONE_BIT = [bytes(0 if byte & (0x80 >> bit) else 255 for bit in range(8)) for byte in range(256)]


def darkness(row, width, depth, colour, channels, palette):
    if depth == 1 and colour == 0:
        return b"".join(ONE_BIT[byte] for byte in row)[:width]
    if depth < 8:  # palette, 1, 2 or 4 bits an index
        per = 8 // depth
        indices = [(row[x // per] >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1)
                   for x in range(width)]
        return bytes(255 - sum(palette[3 * i:3 * i + 3]) // 3 for i in indices)
    if colour == 3:
        return bytes(255 - sum(palette[3 * i:3 * i + 3]) // 3 for i in row)
    if colour in (0, 4):
        return bytes(255 - v for v in row[::channels])
    red, green, blue = row[0::channels], row[1::channels], row[2::channels]
    return bytes(255 - (r + g + b) // 3 for r, g, b in zip(red, green, blue))


def light(row, width, depth, colour, channels, palette):
    if colour in (2, 6):
        return b"".join(row[x * channels:x * channels + 3] for x in range(width))
    if colour == 3 or (depth < 8 and colour != 0):
        if depth < 8:
            per = 8 // depth
            row = [(row[x // per] >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1)
                   for x in range(width)]
        return b"".join(palette[3 * i:3 * i + 3] for i in row[:width])
    grey = darkness(row, width, depth, colour, channels, palette)
    return bytes(255 - v for v in grey for _ in range(3))


def ink_grid(png):
    """The page's ink on the 60 dpi grid: a list of rows, each an int whose
    bit x is the cell x; and the grid's width in cells."""
    width, height, dpi_x, dpi_y, rows = png
    if dpi_x % GRID:
        raise ValueError("%d dpi across is not a multiple of %d" % (dpi_x, GRID))
    across = dpi_x // GRID
    cells = width // across
    sums = [0] * cells
    grid, wide = [], bytearray(2 * cells)

    def end_cell_row(count):
        bits = 0
        full = across * count * 255
        for x, total in enumerate(sums):
            if 2 * total >= full:
                bits |= 1 << x
        grid.append(bits)

    cell_row, count = 0, 0
    for y, row in enumerate(rows):
        if y * GRID // dpi_y != cell_row:
            end_cell_row(count)
            sums, cell_row, count = [0] * cells, cell_row + 1, 0
        # Each pixel a 16-bit field of one big number, so that a row adds up
        # in a few operations; a cell's sum stays below 65536.
        total = 0
        for k in range(across):
            wide[1::2] = row[k::across][:cells]
            total += int.from_bytes(wide, "big")
        values = array.array("H", total.to_bytes(2 * cells, "big"))
        if sys.byteorder == "little":
            values.byteswap()
        sums = [s + v for s, v in zip(sums, values)]
        count += 1
    if count:
        end_cell_row(count)
    return grid, cells


def not_black_grid(cells, rows, fit=None):
    """The cells of the reference grid that the test page (scaled into the
    margins fit) draws in grey or colour, with a cell's margin: a grid as
    ink_grid's."""
    grid = [0] * rows
    for x, y, w, h in (fitted_box(box, fit) for box in NOT_BLACK):
        left, right = int(x * GRID / 72) - 1, int((x + w) * GRID / 72) + 1
        top, bottom = int((792 - y - h) * GRID / 72) - 1, int((792 - y) * GRID / 72) + 1
        bits = ((1 << (right - left + 1)) - 1) << max(left, 0)
        for row in range(max(top, 0), min(bottom + 1, rows)):
            grid[row] |= bits
    return grid


def best_agreement(reference, page, masked=False, fit=None):
    """The IoU of the two grids' ink where the page agrees best, and that
    move (across, down) in cells; masked, the cells of grey and colour on
    the reference (the test page scaled into fit) are left out."""
    (ref_rows, ref_cells), (page_rows, page_cells) = reference, page
    stride = max(ref_cells, page_cells) + 2 * SHIFT

    def packed(rows):
        whole = 0
        for y, bits in enumerate(rows):
            whole |= bits << ((y + SHIFT) * stride + SHIFT)
        return whole

    a, b = packed(ref_rows), packed(page_rows)
    keep = ~packed(not_black_grid(ref_cells, len(ref_rows), fit)) if masked else -1
    a &= keep
    ink_a, ink_b = a.bit_count(), b.bit_count()
    best = (0.0, (0, 0))
    if ink_a + ink_b == 0:
        return best
    for dy in range(-SHIFT, SHIFT + 1):
        for dx in range(-SHIFT, SHIFT + 1):
            move = dy * stride + dx
            moved = b << move if move >= 0 else b >> -move
            if masked:
                moved &= keep
                ink_b = moved.bit_count()
            both = (a & moved).bit_count()
            iou = both / (ink_a + ink_b - both) if ink_a + ink_b else 0.0
            if iou > best[0]:
                best = (iou, (dx, dy))
    return best


def align(reference, png, masked=False, fit=None):
    """The page's best agreement with the reference: its IoU, the move in
    cells, the page's grid there and the move by parts of a cell, in
    pixels. The page is moved by parts of a cell before it is put on the
    grid (up to four phases each way), as its dots need not fall on the
    grid as the reference's pixels do."""
    width, height, dpi_x, dpi_y, rows = png
    best = (-1.0, None, None, None)
    phases = [sorted({k * -(-dpi // GRID) // 4 for k in range(4)}) for dpi in (dpi_x, dpi_y)]
    for across in phases[0]:
        for down in phases[1]:
            moved = [row[across:] + bytes(across) for row in rows[down:]] + [bytes(width)] * down
            grid = ink_grid((width, height, dpi_x, dpi_y, moved))
            iou, move = best_agreement(reference, grid, masked, fit)
            if iou > best[0]:
                best = (iou, move, grid, (across, down))
    return best


def box_pixels(png, box, move, phase):
    """The pixels of the page inside a box of the test page (6 points in
    from its edges), the page aligned as align found: (x0, x1, y0, y1)."""
    _, _, dpi_x, dpi_y, _ = png
    x, y, w, h = box
    top = 792 - y - h

    def place(points, dpi, cells, part):
        return int(points * dpi / 72 - cells * dpi / GRID + part)
    return (place(x + 6, dpi_x, move[0], phase[0]), place(x + w - 6, dpi_x, move[0], phase[0]),
            place(top + 6, dpi_y, move[1], phase[1]), place(top + h - 6, dpi_y, move[1], phase[1]))


def box_darkness(png, box, move=(0, 0), phase=(0, 0)):
    x0, x1, y0, y1 = box_pixels(png, box, move, phase)
    rows = png[4][max(y0, 0):max(y1, 0)]
    total = sum(sum(row[max(x0, 0):max(x1, 0)]) for row in rows)
    count = len(rows) * max(x1 - max(x0, 0), 0)
    return total / (255 * count) if count else 0.0


def box_hue(rgb, box, move, phase):
    """The hue of the box's mean colour in degrees, and its saturation."""
    x0, x1, y0, y1 = box_pixels(rgb, box, move, phase)
    sums, count = [0, 0, 0], 0
    for row in rgb[4][max(y0, 0):max(y1, 0)]:
        part = row[3 * max(x0, 0):3 * max(x1, 0)]
        for c in range(3):
            sums[c] += sum(part[c::3])
        count += len(part) // 3
    if count == 0:
        return None, 0.0
    hue, saturation, _ = colorsys.rgb_to_hsv(*(v / (255 * count) for v in sums))
    return round(hue * 360) % 360, saturation


def measure(escprint, producer, work, reference):
    name, kind, printer_class, resolution, make, _, family, colour = producer
    fit = FITTED.get(name)
    stream = make(work)
    with open(os.path.join(work, "script"), "w") as script:
        script.write("-job.bin\n")
    env = {k: v for k, v in os.environ.items() if not k.startswith("ESCPRINT_")}
    env.update(ESCPRINT_LPT1="escp:pages", ESCPRINT_ESCP_PRINTER=printer_class)
    run = subprocess.run([escprint, "script"], cwd=work, env=env, stdout=subprocess.DEVNULL)
    pages = sorted(glob.glob(os.path.join(work, "pages", "page-*.png")))
    figures = {"name": name, "kind": "%s, %s" % (kind, resolution), "bytes": os.path.getsize(stream),
               "status": run.returncode, "pages": len(pages), "size": None, "iou": 0.0,
               "move": None, "grey": None, "black": None, "hues": None, "family": family,
               "reference": reference}
    if pages:
        png = read_png(pages[0])
        figures["size"] = (png[0] / png[2], png[1] / png[3])
        figures["iou"], figures["move"], _, phase = align(reference["grid"], png, True, fit)
        figures["grey"] = box_darkness(png, fitted_box(GREY_BOX, fit), figures["move"], phase)
        figures["black"] = box_darkness(png, fitted_box(BLACK_BOX, fit), figures["move"], phase)
        if colour:
            rgb = read_png(pages[0], rgb=True)
            figures["hues"] = [(colour_name, want) + box_hue(rgb, fitted_box(box, fit),
                                                             figures["move"], phase)
                               for colour_name, want, box in COLOUR_BOXES]
    figures["page"] = (run.returncode == 0 and figures["pages"] == 1 and figures["size"] is not None
                       and all(abs(s - l) <= 0.01 * l for s, l in zip(figures["size"], LETTER)))
    return figures


def hue_right(hue, want, saturation):
    return hue is not None and saturation >= 0.2 and \
        min(abs(hue - want), 360 - abs(hue - want)) <= HUE_TOLERANCE


def misses(f):
    """The aims the producer's page misses, in words; none: it reaches them."""
    missed = []
    if not f["page"]:
        missed.append("%d pages" % f["pages"] if f["pages"] != 1 else "page size")
    if f["iou"] < IOU_AIM:
        missed.append("IoU")
    low, high = GREY_AIM["gutenprint" if f["family"] == GP else "ghostscript"]
    if f["grey"] is None or not low <= f["grey"] <= high:
        missed.append("grey")
    if f["black"] is None or f["black"] < BLACK_AIM:
        missed.append("black")
    for colour_name, want, hue, saturation in f["hues"] or []:
        if not hue_right(hue, want, saturation):
            missed.append(colour_name)
    return missed


def verdict(f):
    """0 for a producer that holds, 1 for one that fails, 77 for measured."""
    wrong = PRODUCER_WRONG.get(f["name"])
    if wrong is not None:
        return 0 if f["pages"] == wrong["pages"] and (f["grey"] or 0) >= wrong[
            "grey_at_least"] else 1
    if not misses(f):
        return 0
    if f["name"] not in MUST_HOLD:
        return 77
    return 0 if f["page"] and f["iou"] >= MUST_REACH else 1


def reference_grid(work, device, resolution, fit=None):
    """Ghostscript's own rendering of the test page (scaled into the
    margins fit) at the producer's resolution: its grid, and its grey and
    black boxes' darkness. In
    pngmono its grey ramp is halftoned much as Ghostscript's printer devices
    halftone theirs: eps9high's dots struck as one pixel each agree with it
    at an IoU of 0.95."""
    name = "reference-%s-%s%s" % (device, resolution, "-fitted-%d-%d-%d-%d" % fit if fit else "")
    out, page = os.path.join(work, name + ".png"), os.path.join(work, name + ".ps")
    with open(page, "wb") as source:
        source.write(fitted_page(fit))
    subprocess.run(GS + ["-sDEVICE=" + device, "-r" + resolution, "-sOutputFile=" + out, page],
                   check=True)
    png = read_png(out)
    return {"grid": ink_grid(png), "grey": box_darkness(png, fitted_box(GREY_BOX, fit)),
            "black": box_darkness(png, fitted_box(BLACK_BOX, fit))}


def describe(f):
    size = "%.2f x %.2f in" % f["size"] if f["size"] else "-"
    ref = f["reference"]

    def dark(value, own):
        return "-" if value is None else "%.2f (%.2f)" % (value, own)
    hues = "-"
    if f["hues"]:
        hues = " ".join("%s %s" % (name[0], "-" if hue is None else "%d%s" % (
            hue, "" if hue_right(hue, want, sat) else "!")) for name, want, hue, sat in f["hues"])
    missed = misses(f)
    return "| %s | %s | %d | %s | %.3f | %s | %s | %s | %s |" % (
        f["name"], f["kind"], f["pages"], size, f["iou"], dark(f["grey"], ref["grey"]),
        dark(f["black"], ref["black"]), hues,
        "reaches the aims" if not missed else "%s: %s" % (
            {0: "the producer's stream as it is" if f["name"] in PRODUCER_WRONG else
             "holds %.2f" % MUST_REACH, 1: "FAILS", 77: "measured"}[verdict(f)],
            ", ".join(missed)))


HEADER = ("| producer | stream | pages out | page size | IoU of black | grey box (Ghostscript's)"
          " | black box (Ghostscript's) | hues of r g b c m y | |\n"
          "|---|---|---|---|---|---|---|---|---|")


def self_test():
    """The reference against itself moved by a known distance, a blank page
    and the 1-bit reference against the grey one: the measure finds the
    move, full agreement and none, and reads 1-bit and grey alike."""
    if shutil.which("gs") is None:
        print("fidelity: not measured, missing gs (Debian: apt-get install ghostscript)")
        return 77
    faults = []
    with tempfile.TemporaryDirectory(prefix="escp-fidelity-") as work:
        with open(os.path.join(work, "page.ps"), "wb") as page:
            page.write(TEST_PAGE)
        reference = reference_grid(work, "pngmono", "240x240")["grid"]
        png = read_png(os.path.join(work, "reference-pngmono-240x240.png"))
        width, height, dpi_x, dpi_y, rows = png
        # 9.25 cells right and 12.5 down, more than a cell's part each way.
        moved = [bytes(width)] * 50 + [bytes(37) + row[:-37] for row in rows[:-50]]
        cases = [("itself", png, 1.0, (0, 0)),
                 ("moved", (width, height, dpi_x, dpi_y, moved), 1.0, (-9, -12)),
                 ("blank", (width, height, dpi_x, dpi_y, [bytes(width)] * height), 0.0, None)]
        for name, page, iou, move in cases:
            got = align(reference, page)
            if abs(got[0] - iou) > 1e-9 or (move is not None and got[1] != move):
                faults.append("%s: IoU %.3f at %s, not %.3f at %s" % (name, got[0], got[1], iou,
                                                                         move))
        grey = reference_grid(work, "pnggray", "240x240")["grid"]
        iou = best_agreement(grey, reference)[0]
        if iou < 0.75:  # the ramp halftoned or grey differs; a misread page is far below
            faults.append("1-bit against grey: IoU %.3f" % iou)
    for fault in faults:
        print("fidelity: " + fault)
    return 1 if faults else 0


def main():
    args = sys.argv[1:]
    if args == ["--list"]:
        print(";".join(p[0] for p in PRODUCERS))
        return 0
    if args == ["--self-test"]:
        return self_test()
    if len(args) not in (2, 3) or args[1] not in ("--check", "--report") or \
            (args[1] == "--check") != (len(args) == 3):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    escprint = os.path.abspath(args[0])
    chosen = [p for p in PRODUCERS if len(args) == 2 or p[0] == args[2]]
    if not chosen:
        print("fidelity: no producer '%s'" % args[2], file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="escp-fidelity-") as top:
        with open(os.path.join(top, "page.ps"), "wb") as page:
            page.write(TEST_PAGE)
        if shutil.which("gs") is None:
            print("fidelity: not measured, missing gs (Debian: apt-get install ghostscript)")
            return 77
        references = {}
        print(HEADER)
        status = 0
        for producer in chosen:
            work = os.path.join(top, producer[0])
            os.mkdir(work)
            shutil.copy(os.path.join(top, "page.ps"), work)
            reference = (producer[5], producer[3], FITTED.get(producer[0]))
            if reference not in references:
                references[reference] = reference_grid(top, *reference)
            try:
                figures = measure(escprint, producer, work, references[reference])
            except Missing as missing:
                print("| %s | %s | not measured: missing %s |" % (producer[0], producer[1],
                                                                  missing))
                status = max(status, 77)
                continue
            except subprocess.CalledProcessError as failed:
                print("| %s | %s | not made: %s exited with %d |" % (
                    producer[0], producer[1], os.path.basename(failed.cmd[0]), failed.returncode))
                held = producer[0] in MUST_HOLD or producer[0] in PRODUCER_WRONG
                status = 1 if held else max(status, 77)
                continue
            print(describe(figures), flush=True)
            status = max(status, verdict(figures)) if status != 1 else 1
        if len(args) == 2:
            print("\nAims: IoU of black %.2f, black box %.2f, grey box %.2f-%.2f (Gutenprint) or"
                  " %.2f-%.2f (Ghostscript's devices), hues within %d degrees; %s hold an IoU of"
                  " %.2f" % ((IOU_AIM, BLACK_AIM) + GREY_AIM["gutenprint"] +
                             GREY_AIM["ghostscript"] + (HUE_TOLERANCE, ", ".join(MUST_HOLD),
                                                        MUST_REACH)))
            return 0
        return status


if __name__ == "__main__":
    sys.exit(main())
