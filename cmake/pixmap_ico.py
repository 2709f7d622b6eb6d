"""Writes icon files from text pixel maps, and a resource script that names them, so that no binary
file is kept in the repository (the resource compiler takes icons only from .ico files).

    python3 pixmap_ico.py <pixel maps> <output folder> <resource script>

A pixel map file holds blocks:
    icon <id> <width> <height>
    <one line per row, top row first, one letter per pixel>
Letters name entries of the standard 16-colour palette, as in cmake/pixmap_rc.cmake (K black,
M maroon, B green, O olive, N navy, T teal, S silver, G grey, R red, L light grey 0xDFDFDF,
Y yellow, U blue, C cyan, W white); '.' is transparent. Lines starting with # and empty lines are
skipped. Each icon becomes <output folder>/icon_<id>.ico (one 4-bit image with its mask) and a
line "<id> ICON <file>" of the resource script.
"""
import struct
import sys

# Red, green and blue of the palette entries, in their order (entry 10 the light grey of the 3-D
# pictures, as pixmap_rc.cmake has it).
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (223, 223, 223), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
LETTERS = {'K': 0, 'M': 1, 'B': 2, 'O': 3, 'N': 4, 'T': 6, 'S': 7, 'G': 8, 'R': 9, 'L': 10, 'Y': 11, 'U': 12,
           'C': 14, 'W': 15}
TRANSPARENT = '.'


def fail(text):
    sys.exit("pixmap_ico: " + text)


def read_blocks(path):
    blocks, current = [], None
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            words = line.split()
            if words[0] == "icon":
                if len(words) != 4 or not all(w.isdigit() for w in words[1:]):
                    fail("%s:%d: expected 'icon <id> <width> <height>'" % (path, number))
                current = (int(words[1]), int(words[2]), int(words[3]), [])
                blocks.append(current)
            elif current is None:
                fail("%s:%d: pixels before the first icon" % (path, number))
            else:
                current[3].append(line)
    for ident, width, height, rows in blocks:
        if len(rows) != height:
            fail("icon %d has %d rows, %d expected" % (ident, len(rows), height))
        for y, row in enumerate(rows):
            if len(row) != width:
                fail("icon %d row %d has %d pixels, %d expected" % (ident, y, len(row), width))
            for letter in row:
                if letter != TRANSPARENT and letter not in LETTERS:
                    fail("icon %d: letter '%s' is not defined" % (ident, letter))
    return blocks


def icon_file(width, height, rows):
    """The bytes of an .ico file with one 4-bit image: header of double height, palette, colour
    rows and mask rows (1 = transparent), bottom-up, each padded to 4 bytes."""
    colour_row = ((width * 4 + 31) // 32) * 4
    mask_row = ((width + 31) // 32) * 4
    colours, mask = bytearray(), bytearray()
    for row in reversed(rows):
        line = bytearray(colour_row)
        bits = bytearray(mask_row)
        for x, letter in enumerate(row):
            if letter == TRANSPARENT:
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                line[x // 2] |= LETTERS[letter] << (4 if x % 2 == 0 else 0)
        colours += line
        mask += bits
    image = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0, len(colours) + len(mask), 0, 0, 16, 0)
    image += b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image += colours + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 4:
        fail("usage: pixmap_ico.py <pixel maps> <output folder> <resource script>")
    source, folder, script = sys.argv[1:]
    lines = ["// Generated from %s by cmake/pixmap_ico.py: do not edit." % source, ""]
    for ident, width, height, rows in read_blocks(source):
        name = "%s/icon_%d.ico" % (folder, ident)
        with open(name, "wb") as f:
            f.write(icon_file(width, height, rows))
        lines.append('%d ICON "%s"' % (ident, name))
    with open(script, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
