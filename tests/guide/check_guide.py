#!/usr/bin/env python3
"""Checks the user guide with poppler's tools (package poppler-utils).

  check_guide.py pdf <guide.pdf> <guide.md>   the guide the build rendered
  check_guide.py reject <veltor_guide>        the renderer refuses broken sources

Exit status 0 when every check holds; each failed check prints one line.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

TITLE = "Installation and User Guide"
# The page as the renderer sets it up, in points: A4, margins of 22 mm at
# the sides, 14 mm at the top and 12 mm at the bottom, a 10 mm band for the
# running header and a 9 mm band for the page number.
MM = 72 / 25.4
COLUMN = (22 * MM, (210 - 22) * MM)
BODY = ((14 + 10) * MM, (297 - 12 - 9) * MM)
MIN_PAGES = 20
# Words a reader looks for first; each must survive into the PDF's text.
KEY_TEXTS = [
    "./scripts/run", "./scripts/test", "veltor.ini", "veltor.log", "KV347.rbf", "KV358.rbf",
    "Connect VCU", "Shift+Meta+K", "Alt+F7", "Alt+F3", "Ctrl+D", "Failed to find documentation files.",
]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(*args, **kwargs):
    return subprocess.run(list(args), capture_output=True, text=True, **kwargs)


def tool(name):
    path = shutil.which(name)
    if not path:
        sys.exit(f"{name} not found: install poppler-utils")
    return path


def squeeze(text):
    return re.sub(r"\s+", " ", text).strip()


def source_headings(markdown):
    """Numbered headings (level, number, title) as the renderer numbers them."""
    headings, chapter, section, fenced = [], 0, 0, False
    for line in markdown.splitlines():
        if line.strip().startswith("```"):
            fenced = not fenced
            continue
        match = None if fenced else re.match(r"(#{1,2}) (.*)", line)
        if not match:
            continue
        if len(match.group(1)) == 1:
            chapter, section = chapter + 1, 0
            headings.append((1, str(chapter), match.group(2).strip()))
        else:
            section += 1
            headings.append((2, f"{chapter}.{section}", match.group(2).strip()))
    return headings


def source_images(markdown):
    fenced, count = False, 0
    for line in markdown.splitlines():
        if line.strip().startswith("```"):
            fenced = not fenced
        elif not fenced:
            count += len(re.findall(r"!\[[^\]]*\]\(", line))
    return count


def pdf_pages(pdf):
    info = run(tool("pdfinfo"), pdf)
    if not check(info.returncode == 0, f"pdfinfo cannot read {pdf}: {info.stderr.strip()}"):
        return None, None
    fields = dict(line.split(":", 1) for line in info.stdout.splitlines() if ":" in line)
    title = fields.get("Title", "").strip()
    pages = int(fields.get("Pages", "0"))
    check(title == TITLE, f"PDF title is {title!r}, not {TITLE!r}")
    check(pages >= MIN_PAGES, f"{pages} pages, fewer than {MIN_PAGES}")
    text = run(tool("pdftotext"), "-layout", pdf, "-")
    check(text.returncode == 0, f"pdftotext failed: {text.stderr.strip()}")
    return pages, text.stdout.split("\f")[:pages]


def check_pdf(pdf, source):
    with open(source, encoding="utf-8") as f:
        markdown = f.read()
    pages, texts = pdf_pages(pdf)
    if not pages:
        return

    # Every page after the cover carries its number and the total.
    for number in range(2, pages + 1):
        check(f"Page {number} of {pages}" in texts[number - 1], f"page {number} has no 'Page {number} of {pages}'")

    # The contents list every chapter and section of the source, and each
    # stands on the page the contents give for it.
    def header(text):
        return next((line for line in text.splitlines() if line.strip()), "")
    contents = "\n".join(t for t in texts[1:] if header(t).rstrip().endswith("Contents"))
    squeezed_pages = [squeeze(t) for t in texts]
    for level, number, title in source_headings(markdown):
        entry = re.search(rf"^\s*{re.escape(number)}\s+{re.escape(title)}\s+(\d+)\s*$", contents, re.M)
        if not check(entry, f"contents lack '{number} {title}'"):
            continue
        page = int(entry.group(1))
        check(1 < page <= pages and f"{number} {title}" in squeezed_pages[page - 1],
              f"'{number} {title}' is not on page {page}, where the contents put it")

    everything = squeeze(" ".join(texts))
    for text in KEY_TEXTS:
        check(text in everything, f"the text lacks {text!r}")

    # Nothing runs out of the text column, and nothing but the running header
    # and the page number stands outside the body: a line cut by a page's end
    # or a table wider than the column shows here.
    boxes = run(tool("pdftotext"), "-bbox", pdf, "-").stdout
    word = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>')
    for number, page in enumerate(boxes.split("<page ")[1:], start=1):
        if number == 1:
            continue  # the cover has a layout of its own
        for x0, y0, x1, y1, text in ((*map(float, w.groups()[:4]), w.group(5)) for w in word.finditer(page)):
            header = y1 < BODY[0] - 3 * MM
            footer = y0 > BODY[1] + 3 * MM
            check(COLUMN[0] - 1 <= x0 and x1 <= COLUMN[1] + 1, f"page {number}: {text!r} runs out of the column")
            check(header or footer or (BODY[0] - 1 <= y0 and y1 <= BODY[1] + 1),
                  f"page {number}: {text!r} stands outside the body ({y0:.1f} to {y1:.1f} pt)")

    # Every image of the source is in the file, and the cover's logo.
    images = run(tool("pdfimages"), "-list", pdf)
    listed = [line for line in images.stdout.splitlines()[2:] if line.strip()]
    wanted = source_images(markdown) + 1
    check(len(listed) >= wanted, f"{len(listed)} images in the PDF, {wanted} expected")

    # Every page renders.
    with tempfile.TemporaryDirectory() as out:
        render = run(tool("pdftoppm"), "-png", "-r", "30", pdf, os.path.join(out, "page"))
        check(render.returncode == 0 and not render.stderr.strip(), f"pdftoppm: {render.stderr.strip()}")
        check(len(os.listdir(out)) == pages, f"pdftoppm rendered {len(os.listdir(out))} of {pages} pages")


def tiny_png(path):
    """A 4 by 3 grey PNG, written without any imaging library."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\x80" * 4 for _ in range(3))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 3, 8, 0, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def check_reject(renderer):
    good = """# First chapter

Text with a figure:

![A grey patch](patch.png "30%")

*The patch.*

See section [9.9](#second-part) for more.

## Second part

Last words.
"""
    broken = {
        "missing image": (good.replace("patch.png", "absent.png"), "absent.png"),
        "image without description": (good.replace("![A grey patch]", "![]"), "description"),
        "link to no heading": (good.replace("#second-part", "#nowhere"), "#nowhere"),
    }
    with tempfile.TemporaryDirectory() as work:
        tiny_png(os.path.join(work, "patch.png"))
        target = os.path.join(work, "out.pdf")
        for case, (markdown, named) in broken.items():
            source = os.path.join(work, "broken.md")
            with open(source, "w", encoding="utf-8") as f:
                f.write(markdown)
            with open(target, "wb") as f:
                f.write(b"previous guide")
            result = run(renderer, "--out", target, source)
            check(result.returncode != 0, f"{case}: the renderer succeeded")
            check(named in result.stderr, f"{case}: the message does not name {named!r}: {result.stderr.strip()}")
            with open(target, "rb") as f:
                check(f.read() == b"previous guide", f"{case}: the previous PDF was touched")
            check(not [n for n in os.listdir(work) if n.endswith(".part")], f"{case}: a partial file was left")

        # The same source without the fault renders, with the link printed
        # as the section's number and the figure in the file.
        source = os.path.join(work, "good.md")
        with open(source, "w", encoding="utf-8") as f:
            f.write(good)
        result = run(renderer, "--out", target, source)
        if check(result.returncode == 0, f"a sound source failed: {result.stderr.strip()}"):
            info = run(tool("pdfinfo"), target)
            check("Pages:" in info.stdout and int(info.stdout.split("Pages:")[1].split()[0]) == 3,
                  "a sound source did not give cover, contents and one page of body")
            text = squeeze(run(tool("pdftotext"), target, "-").stdout)
            check("See section 1.1 for more." in text, "the link was not printed as the section's number")
            check("1 First chapter" in text and "1.1 Second part" in text, "the headings are not numbered")
            listed = [l for l in run(tool("pdfimages"), "-list", target).stdout.splitlines()[2:] if l.strip()]
            check(len(listed) == 1, f"{len(listed)} images in the PDF, 1 expected")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "pdf":
        check_pdf(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "reject":
        check_reject(sys.argv[2])
    else:
        sys.exit(__doc__)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
