#!/usr/bin/python3
"""How soon a large web page of the programs is usable in a browser:
headless Chromium, driven through chromedriver (the WebDriver client of
tests/formats/browser_check.py), opens each page a few times and reports the
medians of

  fcp     the first contentful paint: the first screen is shown;
  dcl     DOMContentLoaded: the whole page is read;
  load    the load event (the page's script has run);
  ready   the search and the sorting ready: every word folded, in short
          slices after the load event that leave the page responsive;
  search  from typing a query into the search box until the answer is
          painted, the box's pause after typing included (the first query
          folds every word first), and the longest task the page's thread
          ran meanwhile, which is how long the page froze;
  clear   the same for emptying the box again;
  sort    (a list) from a click on "Sayı" until the rows are painted, and
          the longest task meanwhile.

  html_open_bench.py [--runs N] [--query TEXT] [--build FOLDER] [PAGE.html...]

Without pages it makes three in a temporary folder, from corpora of
corpus_gen run through the programs of the build folder (build/ unless
given) with --format html: a 5,000,000-word index (zipf, 2,000,000 forms:
some 108,000 heads, 5,000,000 locations, with its problem words), an index
of 400,000 heads (400,000 distinct words), and the frequency list of
5,000,000 words (zipf, 2,000,000 forms: some 430,000 rows).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "formats"))
import browser_check  # noqa: E402  (its WebDriver client)

# Types a query (or clicks a column head), waits until the page marks the
# answer on <html>, then for two frames, so that it is painted; gives the
# milliseconds and the longest task meanwhile.
TIMED = """
const [kind, value, done] = arguments;
let longest = 0;
const observer = new PerformanceObserver(list => {
  for (const e of list.getEntries()) longest = Math.max(longest, e.duration);
});
observer.observe({type: 'longtask'});
const root = document.documentElement;
const t0 = performance.now();
let wanted;
if (kind === 'search') {
  const box = document.getElementById('ara');
  box.focus();
  box.value = value;
  box.dispatchEvent(new Event('input', {bubbles: true}));
  wanted = () => root.dataset.arama === value;
} else {
  document.querySelector('#bas button[data-sutun="' + value + '"]').click();
  wanted = () => root.dataset.sira === value;
}
(function poll() {
  if (!wanted()) return setTimeout(poll, 2);
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const ms = performance.now() - t0;
    setTimeout(() => { observer.disconnect(); done([ms, longest]); }, 50);
  }));
})();
"""

OPENED = """
const n = performance.getEntriesByType('navigation')[0];
const p = performance.getEntriesByName('first-contentful-paint')[0];
return [p ? p.startTime : -1, n.domContentLoadedEventEnd, n.loadEventEnd,
        +(document.documentElement.dataset.hazir || 0),
        document.querySelectorAll('#dizin .c > div, #liste tr').length,
        !!document.getElementById('liste')];
"""


def measure(driver, page, query):
    driver.open("about:blank")
    driver.open(page)
    # The load event may come a moment after the navigation returns.
    deadline = time.time() + 60
    while True:
        fcp, dcl, load, ready, items, is_list = driver.run(OPENED)
        if ready > 0 or time.time() > deadline:
            break
        time.sleep(0.02)
    figures = {"fcp": fcp, "dcl": dcl, "load": load, "ready": ready}
    timed = lambda kind, value: driver.do("POST", "/execute/async",
                                          {"script": TIMED, "args": [kind, value]})
    figures["search"], figures["search freeze"] = timed("search", query)
    figures["clear"], figures["clear freeze"] = timed("search", "")
    if is_list:
        figures["sort"], figures["sort freeze"] = timed("sort", "sayi")
    return items, figures


def make_pages(build, work):
    """The three pages of a run without pages given, in `work`."""
    def run(*command):
        subprocess.run(command, cwd=work, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    tool = lambda name: os.path.join(build, name)
    corpora = [("dizin", "23", "zipf", "5000000", "2000000"),
               ("farkli", "23", "distinct", "400000", "80000"),
               ("liste", "20a", "zipf", "5000000", "2000000")]
    pages = []
    for name, kind, shape, words, forms in corpora:
        run(tool("corpus_gen"), "--program", kind, "--shape", shape, "--words", words,
            "--forms", forms, "--out", name + ".txt")
        if kind == "23":
            run(tool("kavinta23"), "-c", "-q", "--format", "html", name + ".txt")
        else:
            run(tool("kavinta20a"), "-q", "--format", "html", name + ".txt")
        pages.append(os.path.join(work, name + "Dizin.html"))
    return pages


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--query", default="ka")
    parser.add_argument("--build", default="build")
    parser.add_argument("pages", nargs="*")
    args = parser.parse_args()
    for tool in (browser_check.CHROMIUM, browser_check.CHROMEDRIVER):
        if not os.path.exists(tool):
            print("html_open_bench: %s is not here; nothing measured" % tool)
            return
    work = tempfile.mkdtemp(prefix="html-open-bench-")
    pages = args.pages or make_pages(os.path.abspath(args.build), work)
    port = browser_check.free_port()
    log = open(os.path.join(work, "chromedriver.log"), "w")
    server = subprocess.Popen([browser_check.CHROMEDRIVER, "--port=%d" % port], stdout=log,
                              stderr=log)
    driver = None
    try:
        for _ in range(100):
            try:
                driver = browser_check.Driver(port, os.path.join(work, "chromium"))
                break
            except OSError:
                time.sleep(0.1)
        driver.do("POST", "/timeouts", {"script": 300000, "pageLoad": 300000})
        print("html_open_bench: medians of %d runs, milliseconds; query %r" %
              (args.runs, args.query))
        for page in pages:
            runs = [measure(driver, page, args.query) for _ in range(args.runs)]
            items = runs[0][0]
            names = list(runs[0][1].keys())
            medians = {n: statistics.median(r[1][n] for r in runs) for n in names}
            print("\n%s: %.1f MB, %d heads or rows" %
                  (os.path.basename(page), os.path.getsize(page) / 1e6, items))
            print("  " + "  ".join("%s %.0f" % (n, medians[n]) for n in names))
            sys.stdout.flush()
    finally:
        if driver is not None:
            driver.quit()
        server.terminate()
        server.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
