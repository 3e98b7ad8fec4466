#!/usr/bin/env python3
"""Renders the user manual and a document made here with lx_make_help and reads the PDFs back
with poppler's tools, which know nothing of how they were written:

- pdfinfo reads them without complaint;
- the outline (bookmarks) lists "Contents" and then every chapter and section, sections nested
  under their chapter, titles decoded exactly (non-ASCII ones too), each going to the page the
  heading is on;
- the table of contents on the first page names every heading with that same page number;
- no page is blank: each has text besides its footer;
- no table row has its text on two pages.

usage: check_help_pdf.py LX_MAKE_HELP MANUAL.md
"""
import os
import re
import subprocess
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree as ET

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(*args):
    done = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise SystemExit("%s failed (%d): %s" % (" ".join(args), done.returncode, done.stderr))
    return done


def squash(text):
    return " ".join(unicodedata.normalize("NFKC", text).split())


def headings_of(markdown):
    """(level, title, after a rule) of every heading below the title, outside code blocks."""
    found, fenced, rule = [], False, False
    for line in markdown.splitlines():
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced:
            m = re.match(r"^(#{2,6})\s+(.*?)\s*$", line)
            if m:
                found.append((len(m.group(1)), m.group(2), rule))
            if line.strip():
                rule = line.strip() == "---"
    return found


def outline_of(pdf):
    """[(depth, title, page)] from pdftohtml's XML, in reading order."""
    xml = run("pdftohtml", "-xml", "-i", "-q", "-stdout", pdf).stdout
    root = ET.fromstring(xml)
    top = root.find("outline")
    items = []

    def walk(node, depth):
        for child in node:
            if child.tag == "item":
                items.append((depth, "".join(child.itertext()), int(child.get("page"))))
            elif child.tag == "outline":
                walk(child, depth + 1)

    if top is not None:
        walk(top, 0)
    return items


def page_text(pdf, page, layout=False):
    args = ["pdftotext", "-f", str(page), "-l", str(page)] + (["-layout"] if layout else []) + [pdf, "-"]
    return run(*args).stdout


def page_count(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60)
    check(info.returncode == 0 and info.stderr.strip() == "", "pdfinfo complains about %s: %s" % (pdf, info.stderr))
    m = re.search(r"^Pages:\s+(\d+)", info.stdout, re.M)
    return int(m.group(1)) if m else 0


def check_no_blank_page(pdf, markdown, pages, name):
    """Every page holds more than its footer: the document's title and "Page n of N"."""
    m = re.search(r"^#\s+(.*?)\s*$", markdown, re.M)
    title = squash(m.group(1)) if m else ""
    for page in range(1, pages + 1):
        text = squash(page_text(pdf, page))
        text = squash(text.replace("Page %d of %d" % (page, pages), " ").replace(title, " ", 1) if title else text)
        check(text != "", "%s: page %d of %d is blank" % (name, page, pages))


def check_book(pdf, markdown, name):
    pages = page_count(pdf)
    check(pages > 1, "%s: %d pages" % (name, pages))
    check_no_blank_page(pdf, markdown, pages, name)
    headings = headings_of(markdown)
    outline = outline_of(pdf)
    top_level = min(level for level, _, _ in headings)
    expected = [(0, "Contents")] + [(level - top_level, title) for level, title, _ in headings]
    check([(d, t) for d, t, _ in outline] == expected,
          "%s: the outline is %r, expected %r" % (name, [(d, t) for d, t, _ in outline], expected))

    # The contents: the lines of the pages before the first chapter, "title ... number".
    first_chapter = outline[1][2] if len(outline) > 1 else 1
    listed = {}
    for page in range(1, first_chapter):
        for line in page_text(pdf, page, layout=True).splitlines():
            m = re.match(r"^\s*(\S.*?)\s+(\d+)\s*$", line)
            if m:  # the title, without the dotted leader to its number
                listed.setdefault(squash(re.sub(r"(\s*\.)+$", "", m.group(1))), int(m.group(2)))
    check(first_chapter >= 2, "%s: the first chapter starts on page %d, after the contents" % (name, first_chapter))
    for depth, title, page in outline[1:]:
        check(1 <= page <= pages, "%s: bookmark %r goes to page %d of %d" % (name, title, page, pages))
        check(listed.get(squash(title)) == page,
              "%s: the contents give %r page %r, its bookmark page %d" % (name, title, listed.get(squash(title)), page))
        check(squash(title) in squash(page_text(pdf, page)),
              "%s: %r is not on page %d, where its bookmark goes" % (name, title, page))
    # A heading after a rule (---) starts its page.
    for (_, title, rule), (_, _, page) in zip(headings, outline[1:]):
        if rule:
            check(squash(page_text(pdf, page)).startswith(squash(title)),
                  "%s: %r does not start page %d" % (name, title, page))
    return pages


def check_rows_whole(pdf, rows, pages):
    """Every row's first and last words, "rNNa" and "rNNz", stand on the same page."""
    where = {}
    for page in range(1, pages + 1):
        for word in re.findall(r"\br\d+[az]\b", page_text(pdf, page)):
            where.setdefault(word, page)
    for row in range(1, rows + 1):
        a, z = where.get("r%da" % row), where.get("r%dz" % row)
        check(a is not None and a == z, "table row %d starts on page %r and ends on page %r" % (row, a, z))
    check(len(set(where.values())) > 1, "the long table should run over several pages")


def made_here():
    """Headings with non-ASCII text and a long table whose rows run to several lines."""
    md = ["# Prüfhandbuch — Ω", "", "Maker", ""]
    for chapter in range(1, 5):
        md += ["---", ""] if chapter == 3 else []
        md += ["## %d. Überblick %d — Prüfung" % (chapter, chapter), "", "Text. " * (150 * chapter), ""]
        md += ["### Ω-Messung %d (Spannung: 48 V → 0 V)" % chapter, "", "Mehr Text. " * 60, ""]
    md += ["## 5. Eine lange Tabelle", "", "| Key | Meaning |", "|---|---|"]
    for row in range(1, 91):
        md.append("| item %d | r%da %s r%dz |" % (row, row, "words of a long explanation " * (1 + row * 5 % 13), row))
    return "\n".join(md) + "\n", 90


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    tool, manual = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        pdf = os.path.join(work, "LXReporter.pdf")
        run(tool, manual, pdf)
        with open(manual, encoding="utf-8") as f:
            pages = check_book(pdf, f.read(), "the manual")
        print("the manual: %d pages" % pages)

        markdown, rows = made_here()
        source = os.path.join(work, "made.md")
        with open(source, "w", encoding="utf-8") as f:
            f.write(markdown)
        made = os.path.join(work, "made.pdf")
        run(tool, source, made)
        pages = check_book(made, markdown, "the document made here")
        check_rows_whole(made, rows, pages)

    for failure in failures:
        print("FAIL: " + failure)
    print("help PDF checks: %s" % ("%d failed" % len(failures) if failures else "all good"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
