"""Formats the XSL-FO documents the grid_web tests left (bin/xslfo_out) with Debian's XSL-FO
processor into PDF, and reads the PDFs back with poppler's pdfinfo, pdftotext and pdffonts. A document fails
when the processor exits non-zero or reports an error, or when its PDF lacks the pages or texts
listed below for it. The processor's warnings are printed, not counted."""
import glob
import os
import re
import subprocess
import sys

# Pages and texts the PDF of a document must show (by file name).
EXPECTED = {
    'Documents_1.fo': (3, ['of 3', 'Save & Exit', 'r1', 'r2', 'r3']),
    'DocumentIsWellFormedXml_1.fo': (1, ['A < B', '"C"', 'x<y&z', 'caf\u00e9']),
    'GroupsOnNewPages_1.fo': (2, ['alpha', 'beta', '1', '2', '3']),
    # Portrait, then the same grid on a landscape page.
    'DocumentsOfEveryKind_1.fo': (1, ['Save', 'Done', 'One', 'Two', 'Three', 'Cour']),
    'DocumentsOfEveryKind_2.fo': (1, ['Save', 'Done', 'One', 'Two', 'Three']),
}


def main(folder):
    files = sorted(glob.glob(os.path.join(folder, '*.fo')))
    passed = failed = 0
    for fo in files:
        name = os.path.basename(fo)
        pdf = fo[:-3] + '.pdf'
        problems = []
        run = subprocess.run(['fop', '-fo', fo, '-pdf', pdf], capture_output=True, text=True, timeout=300)
        for line in (run.stdout + run.stderr).splitlines():
            if re.search(r'\b(SEVERE|ERROR)\b', line):
                problems.append(line.strip())
            elif re.search(r'\bWARNING\b', line):
                print(f'{name}: {line.strip()}')
        if run.returncode != 0:
            problems.append(f'fop exited with {run.returncode}')
        if not problems:
            info = subprocess.run(['pdfinfo', pdf], capture_output=True, text=True).stdout
            pages = int(re.search(r'^Pages:\s+(\d+)', info, re.M).group(1))
            text = subprocess.run(['pdftotext', '-layout', pdf, '-'], capture_output=True, text=True).stdout
            want_pages, want_texts = EXPECTED.get(name, (None, []))
            size = re.search(r'^Page size:\s+([\d.]+) x ([\d.]+) pts', info, re.M)
            if name == 'DocumentsOfEveryKind_1.fo':
                fonts = subprocess.run(['pdffonts', pdf], capture_output=True, text=True).stdout
                for font in ('Courier', 'Symbol', 'ZapfDingbats', 'Helvetica'):
                    if not re.search(r'^' + font + r'\s', fonts, re.M):
                        problems.append(f'no font {font} in the PDF: {fonts}')
            if name == 'DocumentsOfEveryKind_2.fo' and (not size or (size.group(1), size.group(2)) != ('792', '612')):
                problems.append('the landscape page is not 792 x 612 points: ' + (size.group(0) if size else info))
            if want_pages is not None and pages != want_pages:
                problems.append(f'{pages} pages, not {want_pages}')
            if pages < 1:
                problems.append('no page')
            for t in want_texts:
                if t not in text:
                    problems.append(f'no text {t!r} in {text!r}')
        if problems:
            failed += 1
            print(f'{name}: FAILED: ' + '; '.join(problems))
        else:
            passed += 1
            print(f'{name}: ok')
    if not files:
        print('no documents in ' + folder)
        failed += 1
    print(f'{passed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
