#!/usr/bin/python3
"""The index and frequency list Word documents as real readers open them.

Usage: /usr/bin/python3 docx_check.py FOLDER

FOLDER holds index.docx, glossary.docx (the index with a glossary's
meanings), list.docx, concordance.docx (the index with its concordance) and
expected.txt, which lists after "== index" and "== glossary" each index's
paragraphs ("style name|text"), after "== list" the list's table rows
("word|count") and after "== concordance" the concordance's table rows
(each cell's text after a "|"; a row across the table has one), as the
test that wrote them expects. Checked here:
  - python-docx: the styles by name (Dizin Başı bold, Dizin Alt indented),
    every paragraph in its style with its text, the heads bold by their
    style alone (so that restyling Dizin Başı restyles every head), the
    sections on A4 pages with their columns; in glossary.docx the meanings
    in Dizin Anlam (italic, indented, by the style alone), each right under
    a head; the list's table, its heading row repeated on every page and
    its counts aligned right; in concordance.docx, under the heading
    "Bağlam" from a page of its own, the concordance's table with its
    heading row repeated on every page, its rows in order, the text before
    each word aligned right, the word bold by its style alone (Bağlam
    Kelimesi), the text on either side at most 30 characters;
  - LibreOffice (soffice, headless, in a profile of its own): both documents
    converted to text, which holds every paragraph and row in order, and to
    PDF; poppler's pdftoppm makes a PNG of each PDF's first page, for a
    person to look at (printed at the end).
Exits 1 with the faults found.
"""
import os
import subprocess
import sys
import tempfile

import docx
from docx.enum.section import WD_SECTION
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml.ns import qn

folder = sys.argv[1]
faults = []


def check(condition, what):
    if not condition:
        faults.append(what)
    return condition


def expected_lines():
    parts, name = {}, None
    with open(os.path.join(folder, "expected.txt"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("== "):
                name = line[3:]
                parts[name] = []
            elif name == "concordance":
                parts[name].append(tuple(line.split("|")[1:]))
            else:
                parts[name].append(tuple(line.split("|", 1)))
    return parts


def columns(section):
    cols = section._sectPr.find(qn("w:cols"))
    return int(cols.get(qn("w:num"), "1")) if cols is not None else 1


def check_index(path, paragraphs, what="index"):
    doc = docx.Document(path)
    for name in ["Başlık", "Harf Başlığı", "Dizin Başı", "Dizin Alt", "Dizin Metni"]:
        check(name in [s.name for s in doc.styles], what + ": no style named " + name)
    head, sub = doc.styles["Dizin Başı"], doc.styles["Dizin Alt"]
    check(head.font.bold is True, what + ": Dizin Başı is not bold")
    check(sub.paragraph_format.left_indent and sub.paragraph_format.left_indent > 0,
          what + ": Dizin Alt has no left indent")
    found = [(p.style.name, p.text) for p in doc.paragraphs]
    check(found == paragraphs,
          what + ": the paragraphs differ:\n  found    %s\n  expected %s" % (found, paragraphs))
    for p in doc.paragraphs:
        if p.style.name == "Dizin Başı":
            check(all(r.bold is None for r in p.runs),
                  what + ": head %r is bold by direct formatting, not by its style" % p.text)
    layout = [(columns(s), s.start_type, round(s.page_width.mm), round(s.page_height.mm))
              for s in doc.sections]
    expected = [(1, WD_SECTION.CONTINUOUS, 210, 297), (2, WD_SECTION.CONTINUOUS, 210, 297),
                (1, WD_SECTION.CONTINUOUS, 210, 297)]
    check(layout == expected, what + ": the sections are %s, not %s" % (layout, expected))
    return doc


def check_meanings(path, paragraphs):
    """The index with a glossary: as any index, and its meanings."""
    doc = check_index(path, paragraphs, "glossary")
    names = [s.name for s in doc.styles]
    if not check("Dizin Anlam" in names, "glossary: no style named Dizin Anlam"):
        return
    meaning = doc.styles["Dizin Anlam"]
    check(meaning.font.italic is True, "glossary: Dizin Anlam is not italic")
    check(meaning.paragraph_format.left_indent and meaning.paragraph_format.left_indent > 0,
          "glossary: Dizin Anlam has no left indent")
    styles = [p.style.name for p in doc.paragraphs]
    check("Dizin Anlam" in styles, "glossary: no paragraph in Dizin Anlam")
    for k, p in enumerate(doc.paragraphs):
        if p.style.name != "Dizin Anlam":
            continue
        check(k > 0 and styles[k - 1] == "Dizin Başı",
              "glossary: the meaning %r is not right under a head" % p.text)
        check(all(r.italic is None for r in p.runs),
              "glossary: the meaning %r is italic by direct formatting" % p.text)


def check_list(path, rows):
    doc = docx.Document(path)
    check(len(doc.tables) == 1, "list: %d tables, not 1" % len(doc.tables))
    if not doc.tables:
        return
    table = doc.tables[0]
    found = [tuple(c.text for c in row.cells) for row in table.rows]
    check(found == rows, "list: the rows differ:\n  found    %s\n  expected %s" % (found, rows))
    heading = table.rows[0]._tr
    check(heading.trPr is not None and heading.trPr.find(qn("w:tblHeader")) is not None,
          "list: the heading row is not repeated on every page")
    for row in table.rows:
        check(row.cells[1].paragraphs[0].alignment == WD_ALIGN_PARAGRAPH.RIGHT,
              "list: the count %r is not aligned right" % row.cells[1].text)
    check(doc.styles["Tablo Başlığı"].font.bold is True, "list: Tablo Başlığı is not bold")


def check_concordance(path, rows):
    doc = docx.Document(path)
    names = [s.name for s in doc.styles]
    for name in ["Bağlam", "Bağlam Kelimesi", "Bağlam Başı", "Bağlam Biçimi"]:
        check(name in names, "concordance: no style named " + name)
    if "Bağlam Kelimesi" in names:
        check(doc.styles["Bağlam Kelimesi"].font.bold is True,
              "concordance: Bağlam Kelimesi is not bold")
    heading = [p for p in doc.paragraphs if p.text == "Bağlam"]
    check(len(heading) == 1 and heading[0].style.name == "Harf Başlığı"
          and heading[0].paragraph_format.page_break_before is True,
          "concordance: no heading Bağlam from a page of its own")
    check(len(doc.tables) == 1, "concordance: %d tables, not 1" % len(doc.tables))
    if not doc.tables:
        return
    table = doc.tables[-1]
    # Each cell as the row has it: a row across the table has one.
    found = []
    for tr in table._tbl.tr_lst:
        cells = [docx.table._Cell(tc, table) for tc in tr.tc_lst]
        found.append((tuple(c.text for c in cells), cells))
    check([texts for texts, _ in found] == rows,
          "concordance: the rows differ:\n  found    %s\n  expected %s" %
          ([texts for texts, _ in found], rows))
    first = table.rows[0]._tr
    check(first.trPr is not None and first.trPr.find(qn("w:tblHeader")) is not None,
          "concordance: the heading row is not repeated on every page")
    for texts, cells in found[1:]:
        if len(cells) == 1:
            check(cells[0].paragraphs[0].style.name in ["Bağlam Başı", "Bağlam Biçimi"],
                  "concordance: the row across the table %r is in %s" %
                  (texts, cells[0].paragraphs[0].style.name))
            continue
        if not check(len(cells) == 4, "concordance: the row %r has %d cells" % (texts, len(cells))):
            continue
        check(cells[1].paragraphs[0].alignment == WD_ALIGN_PARAGRAPH.RIGHT,
              "concordance: the text before %r is not aligned right" % texts[2])
        word = cells[2].paragraphs[0]
        check(word.style.name == "Bağlam Kelimesi" and all(r.bold is None for r in word.runs),
              "concordance: the word %r is not bold by its style" % texts[2])
        check(len(texts[1]) <= 30 and len(texts[3]) <= 30,
              "concordance: the text around %r is wider than 30 characters" % texts[2])


def libreoffice(documents, target, profile):
    """One start of LibreOffice converting every document to `target`."""
    command = ["soffice", "--headless", "--norestore",
               "-env:UserInstallation=file://" + profile,
               "--convert-to", target, "--outdir", folder] + documents
    result = subprocess.run(command, capture_output=True, text=True, timeout=300)
    check(result.returncode == 0, "soffice %s: %s %s" % (target, result.stdout, result.stderr))


def check_text_order(path, texts):
    """Every text is in the file at or after the end of the one before."""
    if not os.path.exists(path):
        faults.append("LibreOffice wrote no " + path)
        return
    with open(path, encoding="utf-8-sig") as f:
        whole = f.read()
    at = 0
    for text in texts:
        found = whole.find(text, at)
        if found < 0:
            faults.append("%s: %r is missing after character %d" % (path, text, at))
            continue
        at = found + len(text)


expected = expected_lines()
index_paragraphs = expected["index"]
glossary_paragraphs = expected["glossary"]
list_rows = expected["list"]
index_path = os.path.join(folder, "index.docx")
glossary_path = os.path.join(folder, "glossary.docx")
list_path = os.path.join(folder, "list.docx")
concordance_rows = expected["concordance"]
concordance_path = os.path.join(folder, "concordance.docx")
index = check_index(index_path, index_paragraphs)
check("Dizin Anlam" not in [s.name for s in index.styles],
      "index: Dizin Anlam declared without a glossary")
check_meanings(glossary_path, glossary_paragraphs)
check_list(list_path, list_rows)
check_concordance(concordance_path, concordance_rows)

documents = [index_path, glossary_path, list_path, concordance_path]
with tempfile.TemporaryDirectory() as profile:
    libreoffice(documents, "txt:Text (encoded):UTF8", profile)
    libreoffice(documents, "pdf", profile)
check_text_order(os.path.join(folder, "index.txt"), [t for _, t in index_paragraphs if t])
check_text_order(os.path.join(folder, "glossary.txt"), [t for _, t in glossary_paragraphs if t])
check_text_order(os.path.join(folder, "list.txt"), [t for row in list_rows for t in row])
check_text_order(os.path.join(folder, "concordance.txt"),
                 [t for row in concordance_rows for t in row if t])

pictures = []
# The first page of each, and the last of the concordance: its table.
for name, page in [("index", 1), ("glossary", 1), ("list", 1), ("concordance", -1)]:
    pdf = os.path.join(folder, name + ".pdf")
    if page < 0:
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
        pages = [line.split()[-1] for line in info.splitlines() if line.startswith("Pages:")]
        page = int(pages[0]) if pages else 1
    picture = os.path.join(folder, "%s-sayfa%d" % (name, page))
    result = subprocess.run(["pdftoppm", "-png", "-r", "80", "-f", str(page), "-l", str(page),
                             "-singlefile", pdf, picture], capture_output=True, text=True)
    made = os.path.exists(picture + ".png") and os.path.getsize(picture + ".png") > 0
    check(result.returncode == 0 and made,
          "pdftoppm %s: %s" % (pdf, result.stderr))
    pictures.append(picture + ".png")

print("Pages, for a person to look at: " + ", ".join(pictures))
for fault in faults:
    print("FAULT: " + fault, file=sys.stderr)
sys.exit(1 if faults else 0)
