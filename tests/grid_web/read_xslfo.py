"""Formats the XSL-FO documents the grid_web tests left (bin/xslfo_out) with Debian's XSL-FO
processor into PDF, and reads the PDFs back with poppler's pdfinfo, pdftotext, pdffonts and
pdfimages. A document fails when the processor exits non-zero or reports an error, or when its PDF
lacks the pages, page size, texts (of the whole or of each page), fonts or pictures listed below
for it, or when its words or marks do not stand where they are listed (pdftotext's boxes, and the
page drawn by pdftoppm). The processor's warnings are printed, not counted.

The family the writer names for every text on a double-byte system, Cyberbit, is served to the
processor by a Japanese font of the machine (fonts-ipafont-gothic) (the processor's configuration below)."""
import glob
import os
import re
import subprocess
import sys
import tempfile

CJK_FONT = '/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf'

# What the PDF of a document must show (by file name): pages, texts, texts it must not show,
# the page size in points, the fonts, the number of pictures and their left edges in points, top
# to bottom, the words drawn on the first page.
EXPECTED = {
    # The header's text, the first row and the footer's page count drawn on the first page.
    'Documents_1.fo': dict(pages=3, texts=['of 3', 'Save & Exit', 'r1', 'r2', 'r3'], drawn=['Save', 'r1', 'of']),
    'DocumentIsWellFormedXml_1.fo': dict(pages=1, texts=['A < B', '"C"', 'x<y&z', 'caf\u00e9']),
    'GroupsOnNewPages_1.fo': dict(pages=2, texts=['alpha', 'beta', '1', '2', '3']),
    # Portrait, then the same grid on a landscape page.
    # The check box's label 0.2 inch (14.4 points) right of its box, which is marked only in the
    # row of the on value; the radio buttons' labels one below the other 0.2 inch apart, 1.4 inch
    # into the page (and its margin of 0.25), each row's mark of its value filled.
    'DocumentsOfEveryKind_1.fo': dict(pages=1, texts=['Save', 'Done', 'One', 'Two', 'Three', 'Cour'],
                                      fonts=['Courier', 'Symbol', 'ZapfDingbats', 'Helvetica'],
                                      lefts={'Done': 32.4, 'One': 118.8}, stack=(['One', 'Two', 'Three'], 14.4),
                                      marks=[('Done', -14.4, 8, [True, False, False]),
                                             ('One', -14.4, 10, [True, False, False]),
                                             ('Two', -14.4, 10, [False, True, False]),
                                             ('Three', -14.4, 10, [False, False, True])]),
    'DocumentsOfEveryKind_2.fo': dict(pages=1, texts=['Save', 'Done', 'One', 'Two', 'Three'], size=(792, 612)),
    # The pictures one below the other in the flow, indented by their x (plus the page's margin of
    # 0.25 inch): 0.5, 0.2 and 3 inches.
    'PicturesButtonsAndHiddenObjects_1.fo': dict(pages=1, texts=['Top'], absent=['Hidden', 'Get'],
                                                 size=(684, 792), images=3, image_lefts=[54, 32.4, 234]),
    # A picture button by its file name: the picture, indented by the button's x (1 inch), no label.
    'APictureButtonByItsFileName_1.fo': dict(pages=1, absent=['Go'], images=1, image_lefts=[90]),
    'PageWidthsByTheContent_1.fo': dict(pages=1, texts=['Edge'], size=(612, 792)),
    'PageWidthsByTheContent_2.fo': dict(pages=1, texts=['Edge'], size=(684, 792)),
    'PageWidthsByTheContent_3.fo': dict(pages=1, texts=['Edge'], size=(792, 612)),
    'PageWidthsByTheContent_4.fo': dict(pages=1, texts=['Edge'], size=(792, 612)),
    'PageWidthsByTheContent_5.fo': dict(pages=1, texts=['Edge'], size=(828, 612)),
    # 100 rows of a pixel grid: 39 a letter page, 29 on its side; each page's first and last row.
    'APixelGridOnLetterPages_1.fo': dict(pages=3, size=(612, 792), page_texts=[
        ['Head', 'r1', 'r39'], ['Head', 'r40', 'r78'], ['Head', 'r79', 'r100']]),
    'APixelGridOnLetterPages_2.fo': dict(pages=4, size=(792, 612), page_texts=[
        ['Head', 'r1', 'r29'], ['Head', 'r30', 'r58'], ['Head', 'r59', 'r87'], ['Head', 'r88', 'r100']]),
    # Scaled units, thousandths of an inch and of a centimetre: the header's text at the margin, the
    # row's column an inch further in.
    **{f'ObjectsStandWhereTheirUnitsSay_{n}.fo': dict(pages=1, texts=['Head', 'r1'], lefts={'Head': 18, 'r1': 90})
       for n in (1, 2, 3)},
    'DoubleByteTexts_1.fo': dict(pages=1, texts=['\u65e5\u672c\u8a9e <&"\u20ac'], fonts=['IPAGothic']),
}

CONFIG = f'''<fop version="1.0"><renderers><renderer mime="application/pdf"><fonts>
<font embed-url="{CJK_FONT}"><font-triplet name="Cyberbit" style="normal" weight="normal"/></font>
</fonts></renderer></renderers></fop>
'''


def tool(*args):
    return subprocess.run(list(args), capture_output=True, text=True).stdout


def words(pdf):
    """The words of the first page with their boxes in points, in reading order."""
    found = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                         tool('pdftotext', '-bbox', '-f', '1', '-l', '1', pdf, '-')):
        found.append((m.group(5), *(float(v) for v in m.groups()[:4])))
    return found


def first_page(pdf):
    """The first page drawn in grey at 144 pixels an inch (two a point): width, height, pixels."""
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run(['pdftoppm', '-r', '144', '-gray', '-f', '1', '-l', '1', pdf, os.path.join(scratch, 'p')])
        page = glob.glob(os.path.join(scratch, 'p*.pgm'))[0]
        with open(page, 'rb') as f:
            data = f.read()
    m = re.match(rb'P5\s+(\d+)\s+(\d+)\s+\d+\s', data)
    return int(m.group(1)), int(m.group(2)), data[m.end():]


def ink_within(page, left, top, right, bottom):
    """Whether ink lies in the box (in points) of the drawn page."""
    width, height, pixels = page
    return any(pixels[j * width + i] < 128 for j in range(max(int(top * 2), 0), min(int(bottom * 2) + 1, height))
               for i in range(max(int(left * 2), 0), min(int(right * 2) + 1, width)))


def inked(pdf, centres):
    """For each point (in points) of the first page, whether ink lies within a point of it."""
    page = first_page(pdf)
    return [ink_within(page, x - 1, y - 1, x + 1, y + 1) for x, y in centres]


def check_places(pdf, want):
    problems = []
    boxes = words(pdf)
    first = {}
    for w in boxes:
        first.setdefault(w[0], w)
    for word, left in want.get('lefts', {}).items():
        if word not in first or abs(first[word][1] - left) > 0.5:
            problems.append(f'{word} not at the left edge {left}: {first.get(word)}')
    if 'stack' in want:
        names, step = want['stack']
        for above, below in zip(names, names[1:]):
            a, b = first.get(above), first.get(below)
            if not a or not b or abs(a[1] - b[1]) > 0.5 or abs(b[2] - a[2] - step) > 0.5:
                problems.append(f'{below} is not {step} points below {above}: {a} {b}')
    drawn = first_page(pdf) if 'drawn' in want else None
    for word in want.get('drawn', []):
        if word not in first or not ink_within(drawn, *first[word][1:]):
            problems.append(f'{word} is not drawn on the page (covered, or outside it): {first.get(word)}')
    for word, dx, size, expected in want.get('marks', []):
        # the middle of the mark of that size beside each occurrence of the label, at the label's
        # middle height
        centres = [(w[1] + dx + size / 2, (w[2] + w[4]) / 2) for w in boxes if w[0] == word]
        got = inked(pdf, centres)
        if got != expected:
            problems.append(f'the marks beside {word} are inked {got}, not {expected}')
    return problems


def check(name, pdf, want):
    problems = []
    info = tool('pdfinfo', pdf)
    pages = int(re.search(r'^Pages:\s+(\d+)', info, re.M).group(1))
    text = tool('pdftotext', '-layout', pdf, '-')
    if pages < 1:
        problems.append('no page')
    if 'pages' in want and pages != want['pages']:
        problems.append(f'{pages} pages, not {want["pages"]}')
    if 'size' in want:
        size = re.search(r'^Page size:\s+([\d.]+) x ([\d.]+) pts', info, re.M)
        if not size or (float(size.group(1)), float(size.group(2))) != want['size']:
            problems.append(f'the page is not {want["size"][0]} x {want["size"][1]} points: '
                            + (size.group(0) if size else info))
    for t in want.get('texts', []):
        if t not in text:
            problems.append(f'no text {t!r} in {text!r}')
    for number, texts in enumerate(want.get('page_texts', []), 1):
        words = tool('pdftotext', '-f', str(number), '-l', str(number), pdf, '-').split()
        for t in texts:
            if t not in words:
                problems.append(f'no text {t!r} on page {number}: {words!r}')
    for t in want.get('absent', []):
        if t in text:
            problems.append(f'the text {t!r} is in {text!r}')
    if 'fonts' in want:
        fonts = tool('pdffonts', pdf)
        for font in want['fonts']:
            if not re.search(r'^(\w+\+)?' + font + r'\s', fonts, re.M):
                problems.append(f'no font {font} in the PDF: {fonts}')
    if 'images' in want:
        images = [line for line in tool('pdfimages', '-list', pdf).splitlines()[2:] if line.strip()]
        if len(images) != want['images']:
            problems.append(f'{len(images)} pictures, not {want["images"]}')
    if 'lefts' in want or 'stack' in want or 'marks' in want or 'drawn' in want:
        problems += check_places(pdf, want)
    if 'image_lefts' in want:
        with tempfile.TemporaryDirectory() as scratch:
            subprocess.run(['pdftohtml', '-q', '-xml', '-zoom', '1', pdf, os.path.join(scratch, 'page')])
            with open(os.path.join(scratch, 'page.xml'), encoding='utf-8', errors='replace') as f:
                boxes = [tuple(float(v) for v in m.groups()) for m in
                         re.finditer(r'<image top="([\d.]+)" left="([\d.]+)" width="[\d.]+" height="([\d.]+)"',
                                     f.read())]
        lefts = [left for _, left, _ in boxes]
        if len(lefts) != len(want['image_lefts']) or any(abs(a - b) > 1 for a, b in zip(lefts, want['image_lefts'])):
            problems.append(f'pictures at the left edges {lefts}, not {want["image_lefts"]}')
        for above, below in zip(boxes, boxes[1:]):
            if below[0] < above[0] + above[2]:
                problems.append(f'the picture at {below} is not below the one at {above}')
    return problems


def main(folder):
    files = sorted(glob.glob(os.path.join(folder, '*.fo')))
    passed = failed = 0
    with tempfile.NamedTemporaryFile('w', suffix='.xconf', delete=False) as config:
        config.write(CONFIG)
    try:
        for fo in files:
            name = os.path.basename(fo)
            pdf = fo[:-3] + '.pdf'
            problems = []
            run = subprocess.run(['fop', '-c', config.name, '-fo', fo, '-pdf', pdf], capture_output=True,
                                 text=True, timeout=300)
            for line in (run.stdout + run.stderr).splitlines():
                if re.search(r'\b(SEVERE|ERROR)\b', line):
                    problems.append(line.strip())
                elif re.search(r'\bWARN(ING)?\b', line):
                    print(f'{name}: {line.strip()}')
            if run.returncode != 0:
                problems.append(f'fop exited with {run.returncode}')
            if not problems:
                problems = check(name, pdf, EXPECTED.get(name, {}))
            if problems:
                failed += 1
                print(f'{name}: FAILED: ' + '; '.join(problems))
            else:
                passed += 1
                print(f'{name}: ok')
    finally:
        os.unlink(config.name)
    if not files:
        print('no documents in ' + folder)
        failed += 1
    print(f'{passed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
