#!/usr/bin/python3
"""The web pages in a real browser: headless Chromium, driven through
chromedriver's WebDriver protocol with the standard library alone.

  browser_check.py CHECKS.json

CHECKS.json (written by tests/formats/web_pages_test.cc) names the pages and
what they must do:
  {"index": {"page": PATH, "title": T, "jump": LETTER, "heads": N,
             "meanings": [[HEAD, MEANING], ...],
             "searches": [{"type": TEXT, "heads": [HEAD, ...]}, ...]},
   "list": {"page": PATH, "rows": [[WORD, COUNT], ...], "once": N,
            "searches": [{"type": TEXT, "words": [WORD, ...]}, ...]},
   "reverse": {"page": PATH, "words": [WORD, ...],
               "searches": [{"type": TEXT, "words": [WORD, ...]}, ...]},
   "statistics": {"page": PATH, "lines": [LINE, ...]},
   "concordance": {"index": PATH, "list": PATH, "links": N,
                   "clicks": [{"form": FORM, "location": LOC, "rows": [ROW, ...]}, ...],
                   "searches": [{"type": TEXT, "shown": [ITEM, ...]}, ...],
                   "paged": {"type": TEXT, "lines": [N, ...]},
                   "list_searches": [{"type": TEXT, "shown": [ITEM, ...]}, ...]},
   "profile": FOLDER, "screenshots": FOLDER}
(each part optional, checked when given; a ROW of the concordance is
[location, before, word, after] as shown, an ITEM such a row or ["bb", HEAD]
or ["bf", FORM]).

For the index: the title, the letter bar's jump to a letter's section, the
meanings (in italics, right under their heads, in the page's order), the
search narrowing the heads as one types. For the list: the rows in the
list's order, the sorting by each column both ways, the search, the plot's
points. For the reverse index: the words in order, ending under each
other, the search by their ends. For a list with its statistics: their
lines, above the plot. For the pages with a concordance: the index's
locations become links, each showing its lines below its form (the word
marked, the text before it aligned to it) and hiding them again; the bar's
link leads to the concordance's section, whose search shows the lines of
the heads (the words of a list) that begin with what one types, folded.
Saves a screenshot of each page. Exits 0 when all holds, 1 with the
failures listed otherwise.
"""

import base64
import json
import os
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
BACKSPACE = "\ue003"
WAIT_SECONDS = 10

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)
    return condition


class Driver:
    """A WebDriver session over HTTP."""

    def __init__(self, port, profile):
        self.base = "http://127.0.0.1:%d" % port
        options = {
            "binary": CHROMIUM,
            "args": [
                "--headless=new",
                "--no-sandbox",
                "--disable-gpu",
                "--disable-dev-shm-usage",
                "--window-size=1000,700",
                "--user-data-dir=" + profile,
            ],
        }
        caps = {"capabilities": {"alwaysMatch": {"browserName": "chrome",
                                                 "goog:chromeOptions": options}}}
        self.session = self.call("POST", "/session", caps)["sessionId"]

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode("utf-8")
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as response:
                return json.loads(response.read().decode("utf-8"))["value"]
        except urllib.error.HTTPError as e:
            raise RuntimeError("%s %s: %s" % (method, path, e.read().decode("utf-8", "replace")))

    def do(self, method, path, body=None):
        return self.call(method, "/session/" + self.session + path, body)

    def open(self, path):
        self.do("POST", "/url", {"url": "file://" + os.path.abspath(path)})

    def run(self, script, *args):
        return self.do("POST", "/execute/sync", {"script": script, "args": list(args)})

    def element(self, css):
        return self.do("POST", "/element", {"using": "css selector", "value": css})[ELEMENT]

    def click(self, css):
        self.do("POST", "/element/" + self.element(css) + "/click", {})

    def type(self, css, text):
        self.do("POST", "/element/" + self.element(css) + "/value", {"text": text})

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.do("GET", "/screenshot")))

    def quit(self):
        self.do("DELETE", "")


def wait_for(read, expected):
    """Reads until `read()` gives `expected` or the wait is over; the last."""
    deadline = time.time() + WAIT_SECONDS
    while True:
        got = read()
        if got == expected or time.time() > deadline:
            return got
        time.sleep(0.05)


VISIBLE_HEADS = """
return Array.from(document.querySelectorAll('#dizin .c > div'))
    .filter(d => d.checkVisibility()).map(d => d.firstElementChild.textContent);
"""
VISIBLE_ROWS = """
return Array.from(document.querySelectorAll('#liste tr'))
    .filter(r => r.checkVisibility())
    .map(r => [r.cells[0].textContent.trim(), +r.cells[1].textContent]);
"""


def search(driver, typed, read, expected, what):
    """Types `typed` into an empty search box, checks what shows, empties it."""
    driver.type("#ara", typed)
    got = wait_for(read, expected)
    check(got == expected, "%s: typing %r shows %r, not %r" % (what, typed, got, expected))
    driver.type("#ara", BACKSPACE * len(typed))


def check_index(driver, c, screenshots):
    driver.open(c["page"])
    check(driver.run("return document.querySelector('h1').textContent") == c["title"],
          "index: the title")
    check(driver.run("return document.documentElement.lang") == "tr", "index: lang")
    heads = driver.run(VISIBLE_HEADS)
    check(len(heads) == c["heads"], "index: %d heads shown, not %d" % (len(heads), c["heads"]))
    driver.screenshot(os.path.join(screenshots, "index.png"))

    # The meanings: each the paragraph right after its head's line, shown,
    # in italics, before the forms.
    meanings = driver.run(
        "return Array.from(document.querySelectorAll('#dizin .c > div > p.anlam')).map(p =>"
        " [p.parentElement.firstElementChild.textContent, p.textContent,"
        "  p.previousElementSibling === p.parentElement.firstElementChild"
        "  && p.checkVisibility() && getComputedStyle(p).fontStyle === 'italic'"
        "  && (!p.nextElementSibling || p.getBoundingClientRect().bottom"
        "      <= p.nextElementSibling.getBoundingClientRect().top)])")
    expected = [[head, meaning, True] for head, meaning in c["meanings"]]
    check(meanings == expected, "index: the meanings %r, not %r" % (meanings, expected))

    # The letter bar: the link of a letter jumps to its section, whose
    # heading comes to rest just below the bar.
    target = driver.run(
        "return Array.from(document.querySelectorAll('nav a'))"
        ".find(a => a.textContent === arguments[0]).getAttribute('href')", c["jump"])
    check(driver.run("return window.scrollY") == 0, "index: opens at its top")
    driver.click('nav a[href="%s"]' % target)
    hash_now = wait_for(lambda: driver.run("return location.hash"), target)
    check(hash_now == target, "index: the link of %r leads to %r, not %r" %
          (c["jump"], target, hash_now))
    place = driver.run(
        "const s = document.querySelector(arguments[0]);"
        "return [window.scrollY, s.getBoundingClientRect().top,"
        " document.getElementById('ust').getBoundingClientRect().bottom,"
        " s.querySelector('h2').textContent];", target)
    scroll_y, section_top, bar_bottom, heading = place
    check(scroll_y > 0, "index: the jump scrolled the page")
    check(heading == c["jump"], "index: the section of %r is headed %r" % (c["jump"], heading))
    check(bar_bottom - 2 <= section_top <= bar_bottom + 30,
          "index: the section's top %s is not just below the bar's bottom %s" %
          (section_top, bar_bottom))

    for s in c["searches"]:
        search(driver, s["type"], lambda: driver.run(VISIBLE_HEADS), s["heads"], "index")
    # A letter without heads left: its section hides, its link greys out.
    driver.type("#ara", c["searches"][0]["type"])
    wait_for(lambda: driver.run(VISIBLE_HEADS), c["searches"][0]["heads"])
    driver.screenshot(os.path.join(screenshots, "index-search.png"))
    hidden = driver.run(
        "return Array.from(document.querySelectorAll('#dizin > section[id]'))"
        ".filter(s => !s.checkVisibility()).map(s => s.querySelector('h2').textContent)")
    grey = driver.run("return Array.from(document.querySelectorAll('nav a.bos'))"
                      ".map(a => a.textContent)")
    check(len(hidden) > 0 and hidden == grey,
          "index: sections hidden %r, links greyed %r" % (hidden, grey))
    driver.type("#ara", BACKSPACE * len(c["searches"][0]["type"]))
    heads = wait_for(lambda: len(driver.run(VISIBLE_HEADS)), c["heads"])
    check(heads == c["heads"], "index: an empty box shows every head again (%d)" % heads)

    # Printed: two columns, without the bar and the search box, every chunk
    # laid out.
    driver.do("POST", "/goog/cdp/execute",
              {"cmd": "Emulation.setEmulatedMedia", "params": {"media": "print"}})
    printed = driver.run(
        "const style = e => getComputedStyle(document.querySelector(e));"
        "return [style('main').columnCount, style('#ust').display,"
        " style('#dizin .c').contentVisibility];")
    check(printed == ["2", "none", "visible"], "index: printed as %r" % printed)
    driver.run("window.scrollTo(0, 0)")
    driver.screenshot(os.path.join(screenshots, "index-print.png"))
    driver.do("POST", "/goog/cdp/execute",
              {"cmd": "Emulation.setEmulatedMedia", "params": {"media": ""}})


def check_list(driver, c, screenshots):
    driver.open(c["page"])
    rows = driver.run(VISIBLE_ROWS)
    check(rows == c["rows"], "list: the rows in the list's order: %r" % rows)
    driver.screenshot(os.path.join(screenshots, "list.png"))

    # By count: most frequent first, ties in the list's order; again:
    # reversed. By word: the list's order; again: reversed.
    by_count = [r for _, r in sorted(enumerate(c["rows"]), key=lambda ir: (-ir[1][1], ir[0]))]
    clicks = [("sayi", "sayi", by_count), ("sayi", "sayi-ters", by_count[::-1]),
              ("kelime", "kelime", c["rows"]), ("kelime", "kelime-ters", c["rows"][::-1]),
              ("sayi", "sayi", by_count)]
    for column, state, expected in clicks:
        driver.click('#bas button[data-sutun="%s"]' % column)
        wait_for(lambda: driver.run("return document.documentElement.dataset.sira"), state)
        got = driver.run(VISIBLE_ROWS)
        check(got == expected, "list: sorted %s gives %r" % (state, got))
    sort_marks = driver.run("return Array.from(document.querySelectorAll('#bas th'))"
                            ".map(th => th.getAttribute('aria-sort'))")
    check(sort_marks == ["none", "descending"], "list: the sorted column %r" % sort_marks)

    # The search among rows sorted by count.
    for s in c["searches"]:
        expected = [r for r in by_count if r[0] in s["words"]]
        search(driver, s["type"], lambda: driver.run(VISIBLE_ROWS), expected, "list")

    # The plot: one point per distinct count, at the rank of the first word
    # with that count, further right and lower as the count falls.
    points = driver.run(
        "return Array.from(document.querySelectorAll('svg circle')).map(p =>"
        " [p.querySelector('title').textContent, +p.getAttribute('cx'), +p.getAttribute('cy')])")
    counts = sorted({n for _, n in c["rows"]}, reverse=True)
    expected_titles = ["sıra %d, sayı %d" % (1 + [n for _, n in by_count].index(n), n)
                       for n in counts]
    check([p[0] for p in points] == expected_titles, "list: the plot's points %r" % points)
    check(all(a[1] < b[1] and a[2] < b[2] for a, b in zip(points, points[1:])),
          "list: the points fall from left to right")
    text = driver.run("return document.body.innerText")
    check("Bir kez geçen kelime: %d" % c["once"] in text, "list: the words that occur once")


VISIBLE_WORDS = """
return Array.from(document.querySelectorAll('#ters tr'))
    .filter(r => r.checkVisibility()).map(r => r.cells[0].textContent.trim());
"""


def check_reverse(driver, c, screenshots):
    driver.open(c["page"])
    words = driver.run(VISIBLE_WORDS)
    check(words == c["words"], "reverse: the words in order: %r" % words)
    # The words of the first chunk, on the screen, end at one place: the
    # right edge of each word's text (without the tab after it).
    ends = driver.run(
        "return Array.from(document.querySelectorAll('#ters .c')[0].querySelectorAll('tr'))"
        ".map(r => { const t = r.cells[0].firstChild, range = document.createRange();"
        " range.setStart(t, 0); range.setEnd(t, t.length - 1);"
        " const box = range.getBoundingClientRect(); return [box.width, box.right]; })")
    check(len(ends) > 1 and all(w > 0 for w, _ in ends) and
          max(r for _, r in ends) - min(r for _, r in ends) < 0.5,
          "reverse: the words do not end under each other: %r" % ends[:20])
    driver.screenshot(os.path.join(screenshots, "reverse.png"))
    for s in c["searches"]:
        expected = [w for w in c["words"] if w in s["words"]]
        driver.type("#ara", s["type"])
        got = wait_for(lambda: driver.run(VISIBLE_WORDS), expected)
        check(got == expected, "reverse: typing %r shows %r, not %r" % (s["type"], got, expected))
        # A chunk without a word shown is hidden whole.
        empty = driver.run("return Array.from(document.querySelectorAll('#ters .c'))"
                           ".filter(c => !c.hidden && !Array.from(c.querySelectorAll('tr'))"
                           ".some(r => !r.hidden)).length")
        check(empty == 0, "reverse: typing %r leaves %d empty chunks shown" % (s["type"], empty))
        if s is c["searches"][0]:
            driver.screenshot(os.path.join(screenshots, "reverse-search.png"))
        driver.type("#ara", BACKSPACE * len(s["type"]))
        wait_for(lambda: driver.run(VISIBLE_WORDS), c["words"])
    words = driver.run(VISIBLE_WORDS)
    check(words == c["words"], "reverse: an empty box shows every word again")


def check_statistics(driver, c, screenshots):
    driver.open(c["page"])
    lines = driver.run("return Array.from(document.querySelectorAll('#istatistik p'))"
                       ".filter(p => p.checkVisibility()).map(p => p.textContent)")
    check(lines == c["lines"], "statistics: the lines %r" % lines)
    above = driver.run(
        "const b = document.getElementById('istatistik').getBoundingClientRect(),"
        " s = document.querySelector('svg').getBoundingClientRect();"
        "return b.height > 0 && b.bottom <= s.top;")
    check(above, "statistics: the block stands above the plot")
    driver.screenshot(os.path.join(screenshots, "statistics.png"))


SHOWN = """
return Array.from(document.querySelectorAll(arguments[0]))
    .filter(e => e.tagName !== 'BUTTON')
    .map(e => e.classList.contains('s') ? Array.from(e.children).map(c => c.textContent)
                                        : [e.className, e.textContent]);
"""
# The link of a location of a form, given an id of its own to be clicked.
MARK_LINK = """
const [form, location] = arguments;
document.querySelectorAll('#tikla').forEach(a => a.removeAttribute('id'));
const a = Array.from(document.querySelectorAll('#dizin a.y')).find(a =>
    a.parentElement.firstChild.textContent === form + ' ' && a.textContent === location);
if (a) a.id = 'tikla';
return !!a;
"""
# A form of too many locations to be links: its paragraph given an id of
# its own, a location of it brought to the middle of the screen; where it
# is on the screen.
MARK_LONG = """
const [form, location] = arguments;
document.querySelectorAll('#tikla-p').forEach(p => p.removeAttribute('id'));
const p = Array.from(document.querySelectorAll('#dizin p.uzun'))
    .find(p => p.textContent.startsWith(form + ' '));
if (!p) return null;
p.id = 'tikla-p';
const text = p.firstChild, at = text.data.indexOf(' ' + location + ',') + 1;
if (at === 0) return null;
const range = document.createRange();
range.setStart(text, at);
range.setEnd(text, at + location.length);
window.scrollBy(0, range.getBoundingClientRect().top - innerHeight / 2);
const r = range.getBoundingClientRect();
return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
"""


def click_at(driver, x, y):
    """A click of the mouse at a point of the screen."""
    driver.do("POST", "/actions", {"actions": [{
        "type": "pointer", "id": "fare", "parameters": {"pointerType": "mouse"},
        "actions": [{"type": "pointerMove", "duration": 0, "origin": "viewport", "x": x, "y": y},
                    {"type": "pointerDown", "button": 0},
                    {"type": "pointerUp", "button": 0}]}]})
    driver.do("DELETE", "/actions")


def check_concordance(driver, c, screenshots):
    driver.open(c["index"])
    links = wait_for(lambda: driver.run("return document.querySelectorAll('#dizin a.y').length"),
                     c["links"])
    check(links == c["links"], "concordance: %d locations are links, not %d" % (links, c["links"]))
    for click in c["clicks"]:
        what = "concordance: %s %s" % (click["form"], click["location"])
        if driver.run(MARK_LINK, click["form"], click["location"]):
            panel = "p:has(> #tikla) + .kw > .s"
            press = lambda: driver.click("#tikla")
        else:
            deadline = time.time() + WAIT_SECONDS
            point = driver.run(MARK_LONG, click["form"], click["location"])
            while point is None and time.time() < deadline:
                time.sleep(0.05)
                point = driver.run(MARK_LONG, click["form"], click["location"])
            if not check(point is not None, what + ": no such link, nor such a long form"):
                continue
            panel = "#tikla-p + .kw > .s"
            press = lambda: click_at(driver, point[0], point[1])
        press()
        rows = wait_for(lambda: driver.run(SHOWN, panel), click["rows"])
        check(rows == click["rows"], "%s shows %r, not %r" % (what, rows, click["rows"]))
        # The word marked and shown, the text before it ending where it
        # begins (aligned right), the text after it beginning where it ends.
        placed = driver.run(
            "return Array.from(document.querySelectorAll(arguments[0])).map(r => {"
            " const [where, before, word, after] = Array.from(r.children)"
            "     .map(e => e.getBoundingClientRect());"
            " const mark = r.children[2];"
            " return mark.tagName === 'MARK' && mark.checkVisibility()"
            "     && getComputedStyle(mark).backgroundColor !== 'rgba(0, 0, 0, 0)'"
            "     && Math.abs(before.right - word.left) < 12 && Math.abs(word.right - after.left) < 12"
            "     && where.right <= before.left + 1; })", panel)
        check(placed == [True] * len(click["rows"]), "%s: the lines are laid out as %r" %
              (what, placed))
        if click.get("screenshot"):
            driver.screenshot(os.path.join(screenshots, "concordance-index.png"))
        press()
        rows = wait_for(lambda: driver.run(SHOWN, panel), [])
        check(rows == [], "%s: a second click hides its lines (%r)" % (what, rows))

    # The bar's link to the section.
    driver.click("nav.bolum a")
    hash_now = wait_for(lambda: driver.run("return location.hash"), "#baglam")
    check(hash_now == "#baglam", "concordance: the bar's link leads to %r" % hash_now)
    top = driver.run("return [document.getElementById('baglam').getBoundingClientRect().top,"
                     " document.getElementById('ust').getBoundingClientRect().bottom]")
    check(top[1] - 2 <= top[0] <= top[1] + 30, "concordance: the section's top %s, the bar's %s" %
          (top[0], top[1]))
    for k, s in enumerate(c["searches"]):
        driver.type("#bara", s["type"])
        shown = wait_for(lambda: driver.run(SHOWN, "#bliste > *"), s["shown"])
        check(shown == s["shown"], "concordance: typing %r shows %r, not %r" %
              (s["type"], shown, s["shown"]))
        if k == 0:
            driver.screenshot(os.path.join(screenshots, "concordance-search.png"))
        driver.type("#bara", BACKSPACE * len(s["type"]))
        wait_for(lambda: driver.run(SHOWN, "#bliste > *"), [])

    # Many lines come a few hundred at a time, each press of the button
    # after them bringing the next, until there is no button.
    paged = c["paged"]
    driver.type("#bara", paged["type"])
    count = "return document.querySelectorAll('#bliste > .s').length"
    button = "return !!document.querySelector('#bliste > button')"
    for k, lines in enumerate(paged["lines"]):
        if k > 0:
            driver.click("#bliste > button")
        got = wait_for(lambda: driver.run(count), lines)
        last = k + 1 == len(paged["lines"])
        check(got == lines and driver.run(button) != last,
              "concordance: %r shows %d lines at a time %d, %s button" %
              (paged["type"], got, k, "a" if driver.run(button) else "no"))
    driver.type("#bara", BACKSPACE * len(paged["type"]))
    wait_for(lambda: driver.run(SHOWN, "#bliste > *"), [])

    driver.open(c["list"])
    for s in c["list_searches"]:
        driver.type("#bara", s["type"])
        shown = wait_for(lambda: driver.run(SHOWN, "#bliste > *"), s["shown"])
        check(shown == s["shown"], "concordance of the list: typing %r shows %r, not %r" %
              (s["type"], shown, s["shown"]))
        driver.screenshot(os.path.join(screenshots, "concordance-list.png"))
        driver.type("#bara", BACKSPACE * len(s["type"]))
        wait_for(lambda: driver.run(SHOWN, "#bliste > *"), [])


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        checks = json.load(f)
    screenshots = checks["screenshots"]
    os.makedirs(screenshots, exist_ok=True)
    port = free_port()
    log = open(os.path.join(checks["profile"], "chromedriver.log"), "w")
    server = subprocess.Popen([CHROMEDRIVER, "--port=%d" % port], stdout=log, stderr=log)
    driver = None
    try:
        deadline = time.time() + 30
        while True:
            try:
                with urllib.request.urlopen("http://127.0.0.1:%d/status" % port, timeout=5) as r:
                    if json.loads(r.read().decode("utf-8"))["value"]["ready"]:
                        break
            except (urllib.error.URLError, ConnectionError):
                pass
            if time.time() > deadline:
                raise RuntimeError("chromedriver did not start")
            time.sleep(0.1)
        driver = Driver(port, os.path.join(checks["profile"], "chromium"))
        if "index" in checks:
            check_index(driver, checks["index"], screenshots)
        if "list" in checks:
            check_list(driver, checks["list"], screenshots)
        if "reverse" in checks:
            check_reverse(driver, checks["reverse"], screenshots)
        if "statistics" in checks:
            check_statistics(driver, checks["statistics"], screenshots)
        if "concordance" in checks:
            check_concordance(driver, checks["concordance"], screenshots)
    finally:
        if driver is not None:
            driver.quit()
        server.terminate()
        server.wait(timeout=30)
    print("screenshots: " + screenshots)
    if failures:
        print("%d failures" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
