/*
 * Writes the web pages of an index and of a frequency list from their read-back text files,
 * together with the scripts that make them searchable. A PageWriter streams each page to its file
 * in 1 MiB pieces. The long parts are gathered in Chunks, which are written with an estimated
 * height so that the browser can skip laying out chunks that are off screen. When a concordance is
 * given, its walk writes three text blocks straight into the page, and the concordance script
 * decodes them only when they are first needed. Markup goes out from top to bottom and the scripts
 * come last, because they find the page's elements by id.
 */
#include "formats/web_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "formats/concordance.h"
#include "formats/concordance_text.h"
#include "formats/documents.h"
#include "formats/docx.h"
#include "formats/frequency_order.h"
#include "formats/glossary.h"

namespace kavinta {
namespace {

// The style both pages share. The long parts of a page (a letter's heads, a
// list's rows) come in chunks (.c) that the browser lays out only when they
// are near the screen, each with its estimated height until then, so that
// the first screen of a page of hundreds of thousands of heads shows at once.
constexpr std::string_view kStyle = R"(
:root{--ust:0px}
[hidden]{display:none!important}
body{font:16px/1.4 "DejaVu Serif","Noto Serif","Times New Roman",serif;margin:0 auto;
max-width:52em;padding:0 1em 2em;color:#111;background:#fff}
h1{font-size:1.6em;margin:.7em 0 .2em}
h2{font-size:1.3em;margin:1em 0 .3em;border-bottom:1px solid #ccc}
.sira{color:#444;margin:0 0 .6em}
#ust{position:sticky;top:0;z-index:1;background:#fff;border-bottom:1px solid #ccc;padding:.3em 0}
nav a{display:inline-block;min-width:1.3em;padding:0 .2em;text-align:center;color:#04c;
text-decoration:none}
nav a:hover{text-decoration:underline}
nav a.bos{color:#bbb;pointer-events:none}
#arama{margin:.3em 0 0}
#ara{font:inherit;width:14em;padding:.1em .3em}
#sonuc{color:#444;margin-left:.6em}
section{scroll-margin-top:calc(var(--ust) + .2em)}
.c{content-visibility:auto}
.c>div>p{margin:0;padding-left:2.2em;text-indent:-1em}
.c>p{margin:0}
#toplam{margin-top:1.5em;border-top:1px solid #ccc}
#toplam p,#ozet p{margin:.1em 0}
table{table-layout:fixed;width:100%;border-collapse:collapse}
#bas,#liste{max-width:26em}
td,th{padding:0 .4em;text-align:left;overflow-wrap:anywhere}
td+td,th+th{width:6em;text-align:right}
th button{font:inherit;font-weight:bold;color:#04c;background:none;border:0;padding:0;
cursor:pointer}
th[aria-sort=ascending] button::after{content:" \25B2"}
th[aria-sort=descending] button::after{content:" \25BC"}
figure{margin:1em 0}
svg{max-width:40em;width:100%;height:auto}
svg text{font:13px sans-serif;fill:#222}
.izgara{stroke:#ddd}.eksen{stroke:#444}
circle{fill:#c33}
@media print{
body{max-width:none;padding:0;font-size:10pt}
#ust{display:none}
main{columns:2;column-gap:1.5em}
.c{content-visibility:visible}
h2{break-after:avoid}
.c>div>b{break-after:avoid}
}
)";

// The style of the heads' meanings, on an index page with a glossary alone
// (a page without one stays as it was): italic, in line with the first
// lines of the sub-entries, kept with the head when printed.
constexpr std::string_view kMeaningStyle =
    ".c>div>p.anlam{font-style:italic;padding-left:1.2em;text-indent:0;color:#333}\n"
    "@media print{.c>div>p.anlam{break-after:avoid}}\n";

// The script both pages share: the search box, on the index also the
// letters left without heads, on the list also the sorting by a column.
// FOLDS (set before it) pairs each character the search folds with what it
// folds to. The page marks on <html> what it shows: data-arama the folded
// query it answered, data-sira the order of the list.
constexpr std::string_view kScript = R"(
(function () {
'use strict';
var folds = new Map(), sources = '';
for (var f = 0; f < FOLDS.length; f += 2) {
  folds.set(String.fromCodePoint(FOLDS[f]), String.fromCodePoint(FOLDS[f + 1]));
  sources += '\\u{' + FOLDS[f].toString(16) + '}';
}
var foldable = sources ? new RegExp('[' + sources + ']', 'u') : null;
// A text as the programs fold a word: what one types, and each word.
function fold(text) {
  text = text.normalize('NFC');
  if (!foldable || !foldable.test(text)) return text;
  var out = '';
  for (var ch of text) {
    var to = folds.get(ch);
    out += to === undefined ? ch : to;
  }
  return out;
}

var root = document.documentElement;
var box = document.getElementById('ara');
var status = document.getElementById('sonuc');
document.getElementById('arama').hidden = false;
// A letter's section comes to rest below the bar that stays on top.
var bar = document.getElementById('ust');
new ResizeObserver(function () {
  root.style.setProperty('--ust', bar.offsetHeight + 'px');
}).observe(bar);
// After a jump, the chunks that came near the screen are laid out and may
// differ a little from their estimates: the section is put in place again
// once they are.
function settle(section, times) {
  requestAnimationFrame(function () {
    requestAnimationFrame(function () {
      section.scrollIntoView();
      if (times > 1) settle(section, times - 1);
    });
  });
}
bar.addEventListener('click', function (e) {
  var link = e.target.closest('nav a');
  var section = link && document.getElementById(link.getAttribute('href').slice(1));
  if (section) settle(section, 2);
});
var chunks = Array.prototype.slice.call(document.querySelectorAll('#dizin .c, #liste .c'));
var holders = chunks.map(function (c) { return c.querySelector('tbody') || c; });
var sections = Array.prototype.slice.call(document.querySelectorAll('#dizin > section'));
var links = sections.map(function (s) {
  return document.querySelector('nav a[href="#' + s.id + '"]');
});
// Every item (a head with its forms, a row) in the page's first order, its
// folded word, its count (a row), and whether it is shown; which items each
// chunk holds, in order. Gathered in short slices once the page is read,
// so that the page stays responsive meanwhile and the search is ready when
// one types.
var sizes = holders.map(function (h) { return h.childElementCount; });
var total = sizes.reduce(function (a, b) { return a + b; }, 0);
var items = [], keys = [], counts = [], members = [], prepared = 0;
var shown = new Uint8Array(total).fill(1);
var hits = new Uint8Array(Math.max.apply(null, sizes.concat([0])));
var isList = !!document.getElementById('liste');
// A list's chunk gives its words and counts at once as its text: a tab
// after each word, a line break after each count.
function prepareChunk(c) {
  var ids = new Uint32Array(sizes[c]), j = 0;
  var lines = isList ? holders[c].textContent.split('\n') : null;
  for (var r = holders[c].firstElementChild; r; r = r.nextElementSibling, ++j) {
    ids[j] = items.length;
    items.push(r);
    if (isList) {
      var tab = lines[j].lastIndexOf('\t');
      keys.push(fold(lines[j].slice(0, tab)));
      counts.push(+lines[j].slice(tab + 1));
    } else {
      keys.push(fold(r.firstElementChild.textContent));
    }
  }
  members.push(ids);
}
function prepare(until) {
  while (prepared < chunks.length && !(performance.now() > until)) prepareChunk(prepared++);
  if (prepared === chunks.length && root.dataset.hazir === undefined) {
    root.dataset.hazir = Math.round(performance.now());
  }
}
// The slices follow each other as messages, which no timer's delay holds up.
var slices = new MessageChannel();
slices.port1.onmessage = function () {
  prepare(performance.now() + 15);
  if (prepared < chunks.length) slices.port2.postMessage(0);
};
slices.port2.postMessage(0);

// Shows the items whose folded word begins with the folded query; a chunk,
// and a letter's section, without any is hidden whole.
function search() {
  prepare();
  var q = fold(box.value.trim());
  var found = 0;
  for (var c = 0; c < chunks.length; ++c) {
    var ids = members[c], n = ids.length, here = 0;
    for (var j = 0; j < n; ++j) {
      hits[j] = keys[ids[j]].startsWith(q) ? 1 : 0;
      here += hits[j];
    }
    if (chunks[c].hidden !== (here === 0)) chunks[c].hidden = here === 0;
    if (here === 0) continue;
    found += here;
    var rows = holders[c].children;
    for (j = 0; j < n; ++j) {
      var k = ids[j];
      if (shown[k] !== hits[j]) {
        rows[j].hidden = !hits[j];
        shown[k] = hits[j];
      }
    }
  }
  sections.forEach(function (s, i) {
    var empty = !s.querySelector('.c:not([hidden])');
    if (s.hidden !== empty) s.hidden = empty;
    if (links[i]) links[i].classList.toggle('bos', empty);
  });
  status.textContent = q === '' ? '' : found > 0 ? found + ' sonuç' : 'Sonuç yok';
  root.dataset.arama = q;
}
var timer = 0;
box.addEventListener('input', function () {
  clearTimeout(timer);
  timer = setTimeout(search, chunks.length > 100 ? 200 : 50);
});
box.addEventListener('keydown', function (e) {
  if (e.key === 'Enter') { clearTimeout(timer); search(); }
});

// The list sorted by a column: by word in the list's own order (the
// alphabet's), by count most frequent first with ties in the list's order;
// the same column again reverses.
var list = document.getElementById('liste');
if (!list) return;
var column = 'kelime', reversed = false;
function countOrder() {
  var order = listOrder();
  return order.sort(function (a, b) { return counts[b] - counts[a] || a - b; });
}
function listOrder() {
  var order = new Uint32Array(items.length);
  for (var i = 0; i < order.length; ++i) order[i] = i;
  return order;
}
// Puts the rows in `order`, each chunk keeping its number of rows; the
// list is out of the page meanwhile, so that nothing is laid out between.
function place(order) {
  var parent = list.parentNode, next = list.nextSibling;
  parent.removeChild(list);
  var at = 0;
  for (var c = 0; c < holders.length; ++c) {
    members[c] = order.subarray(at, at + sizes[c]);
    for (var end = at + sizes[c]; at < end; ++at) holders[c].appendChild(items[order[at]]);
  }
  parent.insertBefore(list, next);
}
function sortBy(by) {
  prepare();
  reversed = by === column ? !reversed : false;
  column = by;
  var order = by === 'sayi' ? countOrder() : listOrder();
  if (reversed) order.reverse();
  place(order);
  document.querySelectorAll('#bas th').forEach(function (th) {
    var b = th.querySelector('button').dataset.sutun;
    var down = (b === 'sayi') !== reversed;
    th.setAttribute('aria-sort', b !== column ? 'none' : down ? 'descending' : 'ascending');
  });
  search();
  root.dataset.sira = column + (reversed ? '-ters' : '');
  if (window.scrollY > list.offsetTop - bar.offsetHeight) {
    window.scrollTo(0, list.offsetTop - bar.offsetHeight);
  }
}
document.querySelectorAll('#bas button').forEach(function (b) {
  b.addEventListener('click', function () { sortBy(b.dataset.sutun); });
});
})();
)";

/// Appends text (UTF-8) escaped for HTML, as for XML (XmlEscaped): most
/// words need nothing, and are appended as they are.
void AppendEscaped(std::string_view utf8, std::string& out) {
  // Only bytes below 0x20 and the four characters &<>" send text through XmlEscaped. Every byte of
  // a multi-byte UTF-8 character is 0x80 or above, so Turkish letters take the fast path.
  const bool plain =
      utf8.find_first_of("&<>\"") == std::string_view::npos &&
      std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x20; });
  if (plain) {
    out += utf8;
  } else {
    out += XmlEscaped(utf8);
  }
}

/// The most a page holds before it goes to its file.
constexpr size_t kFlushSize = size_t{1} << 20;

/// A page written into its file as it is made.
class PageWriter {
 public:
  // The 4096 bytes over kFlushSize leave room for the markup appended before FlushIfFull sees a
  // full buffer, so the buffer mostly does not grow. A longer piece is still appended whole.
  explicit PageWriter(OutputFile& out) : out_(out) { buffer_.reserve(kFlushSize + 4096); }
  // The destructor writes the page's last bytes when the writer goes out of scope. In
  // WriteIndexHtml and WriteListHtml that happens after their error string has been made.
  ~PageWriter() { Flush(); }

  /// Markup, as given.
  void Markup(std::string_view markup) {
    buffer_ += markup;
    // The size is checked after the append, so the buffer can pass kFlushSize by one piece before
    // it is written out.
    FlushIfFull();
  }
  /// Text (UTF-8), escaped.
  void Text(std::string_view utf8) {
    AppendEscaped(utf8, buffer_);
    FlushIfFull();
  }
  void Number(int64_t n) { Markup(std::to_string(n)); }
  // Bytes reach the file in the order they were given, so a Flush at any point changes only when
  // they are written, not what the file holds.
  void Flush() {
    out_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

 private:
  void FlushIfFull() {
    if (buffer_.size() >= kFlushSize) Flush();
  }

  OutputFile& out_;
  std::string buffer_;
};

/// The height a line of text takes on the screen (16px/1.4), for the
/// chunks' estimates; a long line wraps after about this many characters.
constexpr double kLinePixels = 22.4;
constexpr size_t kCharactersPerLine = 90;

/// Lines of a chunk gathered before the chunk is written: its opening tag
/// carries the height it will have.
class Chunk {
 public:
  // Callers append a chunk's markup straight into this string. They must call AddLines alongside,
  // because the height estimate comes only from the lines counted there.
  std::string& markup() { return markup_; }
  // Example: a form line of 200 characters counts as 1 + 200 / 90 = 3 lines, which is 3 × 22.4 =
  // 67.2 pixels.
  void AddLines(size_t characters) { lines_ += 1 + characters / kCharactersPerLine; }
  // Callers check this after whole items, so a chunk is never cut inside a head or a row, and it
  // may end a little past `most_lines`.
  bool Full(size_t most_lines) const { return lines_ >= most_lines; }
  bool empty() const { return markup_.empty(); }

  /// Writes the chunk and starts a new one.
  void WriteTo(PageWriter& page) {
    // An empty chunk writes nothing, so WriteTo can be called at each section's end, or after a
    // last full chunk, without leaving an empty .c element behind.
    if (markup_.empty()) return;
    page.Markup("<div class=\"c\" style=\"contain-intrinsic-size:auto ");
    // Example: 200 lines give ceil(200 × 22.4) = 4480, written as contain-intrinsic-size:auto
    // 4480px. With auto, the browser keeps the size it last laid out once the chunk has been
    // rendered.
    page.Number(static_cast<int64_t>(std::ceil(static_cast<double>(lines_) * kLinePixels)));
    page.Markup("px\">");
    page.Markup(markup_);
    page.Markup("</div>\n");
    // Clearing both fields starts the next chunk at zero lines in the same string, which keeps its
    // storage.
    markup_.clear();
    lines_ = 0;
  }

 private:
  std::string markup_;
  size_t lines_ = 0;
};

/// The page's beginning, up to its title; `more_style` follows the style
/// both pages share.
void WriteHead(std::string_view title, std::string_view kind, PageWriter& page,
               std::string_view more_style = {}) {
  // The title is the only text here that comes from the run, so it is the only part written
  // through Text and escaped.
  page.Markup(
      "<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      // An empty icon of its own: a browser then asks for no favicon.ico
      // beside the page.
      "<link rel=\"icon\" href=\"data:,\">\n<title>");
  page.Text(title);
  // This separator stands between the title and the page's kind in the browser's title bar.
  page.Markup(" \xE2\x80\x93 ");
  page.Markup(kind);
  page.Markup("</title>\n<style>");
  page.Markup(kStyle);
  // The extra style follows kStyle, so its rules (the meanings' .c>div>p.anlam, the concordance's
  // columns) come later in the cascade.
  page.Markup(more_style);
  page.Markup("</style>\n</head>\n<body>\n<h1>");
  page.Text(title);
  page.Markup("</h1>\n");
}

// The box is written hidden and kScript unhides it, so a page read without scripts shows no box
// that does nothing. The ids ara, sonuc and arama are the ones kScript looks up.
void WriteSearchBox(std::string_view label, PageWriter& page) {
  page.Markup(
      "<div id=\"arama\" hidden><input type=\"search\" id=\"ara\" placeholder=\"Ara\" "
      "autocomplete=\"off\" spellcheck=\"false\" aria-label=\"");
  page.Markup(label);
  page.Markup("\"><span id=\"sonuc\" aria-live=\"polite\"></span></div>\n");
}

/// The script of the page, with `more_script` after the one both pages
/// share.
void WriteScript(const Alphabet& alphabet, bool index_program, PageWriter& page,
                 std::string_view more_script = {}) {
  // FOLDS is a flat array of code points, from and to in turn, because kScript reads it two
  // entries at a time. An alphabet without folds gives an empty array, and the script then only
  // normalises to NFC.
  page.Markup("<script>\nvar FOLDS = [");
  bool first = true;
  for (const SearchFold& f : SearchFolds(alphabet, index_program)) {
    if (!first) page.Markup(",");
    first = false;
    page.Number(f.from);
    page.Markup(",");
    page.Number(f.to);
  }
  page.Markup("];\n");
  // kScript and the concordance script each run in a function of their own. When kScript returns
  // early on an index page (no #liste), the concordance script after it still runs.
  page.Markup(kScript);
  page.Markup(more_script);
  // The scripts come last in the body because both look up the page's elements by id as soon as
  // they run.
  page.Markup("</script>\n</body>\n</html>\n");
}

// Each total becomes a paragraph "label: value". The label is read without its colon, so the colon
// is written back here.
void WriteTotals(const std::vector<TotalLine>& totals, PageWriter& page) {
  for (const TotalLine& total : totals) {
    page.Markup("<p>");
    page.Text(total.label);
    page.Markup(": ");
    page.Text(total.number);
    page.Markup("</p>\n");
  }
}

// --- The index -------------------------------------------------------------

/// A chunk ends after about this many lines of heads and forms.
constexpr size_t kIndexChunkLines = 200;

/// A head with its count, its meaning where `glossary` (or null) gives one,
/// and its forms; `numbered`: the head tells the number of its first form
/// (data-f), by which the concordance finds the lines of its locations.
void AppendHead(const IndexText& index, const IndexHead& head, bool tilde_forms,
                const Glossary* glossary, bool numbered, Chunk& chunk) {
  // A head's markup is a div holding <b>head</b> and its count, an optional <p class="anlam">,
  // then a <p> per form. None of the p elements is closed: HTML ends each one at the next p or at
  // </div>. kScript keys each item on the div's first child, the <b>.
  std::string& m = chunk.markup();
  // data-f is written only when a concordance follows. Its script counts the form paragraphs after
  // the <b>, skipping anlam, up from this number to find a form's place in the walk.
  if (numbered) {
    m += "<div data-f=\"";
    m += std::to_string(head.first_form);
    m += "\"><b>";
  } else {
    m += "<div><b>";
  }
  AppendEscaped(head.text, m);
  m += "</b>";
  // A count of -1 stands for a run that wrote no counts, so nothing is shown; a count of 0 is
  // still shown as (0).
  if (head.count >= 0) {
    m += " (";
    m += std::to_string(head.count);
    m += ")";
  }
  // Lines are estimated from the byte length, so a head of many two-byte letters counts a little
  // high. The estimate only sizes the chunk until it is laid out.
  chunk.AddLines(head.text.size());
  const std::string_view meaning =
      glossary != nullptr ? glossary->MeaningOf(head.text) : std::string_view();
  if (!meaning.empty()) {
    m += "<p class=\"anlam\">";
    AppendEscaped(meaning, m);
    chunk.AddLines(meaning.size());
  }
  for (int32_t k = 0; k < head.form_count; ++k) {
    const IndexForm& form = index.forms[static_cast<size_t>(head.first_form + k)];
    const size_t before = m.size();
    m += "<p>";
    if (tilde_forms) {
      // TildeForm keeps what follows the first '.', so g.+de is shown as ~+de and g. as ~.
      AppendEscaped(TildeForm(form.shown), m);
    } else {
      AppendEscaped(form.shown, m);
    }
    // A form with an empty list of locations gets no space. The concordance's linkLocations looks
    // for that space, so it leaves such a paragraph without links.
    if (!form.locations.empty()) {
      m += ' ';
      // Runs are written as "12a (3)". The concordance script reads the " (n)" back to know how
      // many occurrences each link stands for.
      AppendEscaped(CompactedLocations(form.locations), m);
    }
    // The 3 taken off is the "<p>" written above, so only the form's escaped text and its
    // locations count toward the lines.
    chunk.AddLines(m.size() - before - 3);
  }
  m += "</div>";
}

// Link k points at #hk, the id WriteHeads gives to letter k's section. The letters come in
// IndexText's order, which is the order they first appear among the heads.
void WriteLetterBar(const IndexText& index, PageWriter& page) {
  page.Markup("<nav aria-label=\"Harfler\">");
  for (size_t k = 0; k < index.letters.size(); ++k) {
    page.Markup("<a href=\"#h");
    page.Number(static_cast<int64_t>(k));
    page.Markup("\">");
    page.Text(index.letters[k]);
    page.Markup("</a>");
  }
  page.Markup("</nav>\n");
}

/// The heads, a section for each letter (one without a heading for heads
/// before the first letter); a head of no letter stays in the section
/// before it.
void WriteHeads(const IndexText& index, bool tilde_forms, const Glossary* glossary, bool numbered,
                PageWriter& page) {
  page.Markup("<main id=\"dizin\">\n");
  // begun marks the letters that already have a section. A letter met again after another letter's
  // heads stays in the current section, so no id is used twice.
  std::vector<bool> begun(index.letters.size(), false);
  bool open = false;
  Chunk chunk;
  for (const IndexHead& head : index.heads) {
    // A head of no letter (letter -1) never starts a section. It opens one only when none is open
    // yet; that section has no heading and holds the heads before the first letter.
    const bool new_letter = head.letter >= 0 && !begun[static_cast<size_t>(head.letter)];
    if (new_letter || !open) {
      // The pending chunk is written before its section closes, so no chunk straddles two
      // sections. kScript hides a section once none of its chunks is visible.
      chunk.WriteTo(page);
      if (open) page.Markup("</section>\n");
      open = true;
      if (new_letter) {
        begun[static_cast<size_t>(head.letter)] = true;
        // The id h<letter> is the target of WriteLetterBar's link for that letter.
        page.Markup("<section id=\"h");
        page.Number(head.letter);
        page.Markup("\"><h2>");
        page.Text(index.letters[static_cast<size_t>(head.letter)]);
        page.Markup("</h2>\n");
      } else {
        page.Markup("<section>\n");
      }
    }
    AppendHead(index, head, tilde_forms, glossary, numbered, chunk);
    // Fullness is checked after a whole head, so a head with many forms stays in one chunk, which
    // may then run far past kIndexChunkLines.
    if (chunk.Full(kIndexChunkLines)) chunk.WriteTo(page);
  }
  chunk.WriteTo(page);
  // An index without heads opens no section and leaves main empty.
  if (open) page.Markup("</section>\n");
  page.Markup("</main>\n");
}

void WriteProblems(const IndexText& index, PageWriter& page) {
  // A run in which every word was valid writes no problems section at all.
  if (index.problems.empty()) return;
  // This section stands outside main#dizin. kScript gathers only the #dizin and #liste chunks, so
  // its search never hides these lines.
  page.Markup("<section id=\"sorunlu\"><h2>Sorunlu kelimeler</h2>\n");
  Chunk chunk;
  for (const std::string_view line : index.problems) {
    chunk.markup() += "<p>";
    AppendEscaped(line, chunk.markup());
    chunk.AddLines(line.size());
    if (chunk.Full(kIndexChunkLines)) chunk.WriteTo(page);
  }
  chunk.WriteTo(page);
  page.Markup("</section>\n");
}

// --- The frequency list ------------------------------------------------------

/// Rows of the list in a chunk.
constexpr size_t kListChunkRows = 250;

/// 12345 as Turkish prints it: "12.345".
std::string Grouped(int64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t k = 0; k < digits.size(); ++k) {
    // The check on the previous digit keeps a dot from following the sign. Example: -1234 gets a
    // dot before the 2, where three digits remain, giving -1.234, while -123 stays -123.
    if (k > 0 && (digits.size() - k) % 3 == 0 && digits[k - 1] != '-') out += '.';
    out += digits[k];
  }
  return out;
}

std::string Coordinate(double v) {
  char text[32];
  // One decimal place is enough at the plot's scale and keeps the many circle elements short.
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

/// The powers of ten a log axis spans from 1 up to `most`: at least one.
int DecadesUpTo(int64_t most) {
  int decades = 1;
  // Example: for most = 812, both 10 and 100 are below it, giving 3 decades (an axis up to 1000);
  // most = 1 or 10 gives 1. The cap of 18 stops power at 10^18, within int64_t.
  for (int64_t power = 10; power < most && decades < 18; power *= 10) ++decades;
  return decades;
}

/// The rank-frequency plot, log-log, as inline SVG.
void WritePlot(const std::vector<RankPoint>& points, PageWriter& page) {
  if (points.empty()) return;
  constexpr double kLeft = 70, kRight = 620, kTop = 12, kBottom = 330;
  // The points come in rising rank and falling count, so the last one has the largest rank and the
  // first the largest count.
  const int x_decades = DecadesUpTo(points.back().rank);
  const int y_decades = DecadesUpTo(points.front().count);
  const auto x_of = [&](double rank) {
    // Ranks below 1 are plotted as 1, because log10 of 0 has no value. Rank 1 falls on kLeft and
    // rank 10^x_decades on kRight. With 3 decades, rank 100 gives 70 + 2/3 × 550 ≈ 436.7.
    return kLeft + std::log10(std::max(rank, 1.0)) / x_decades * (kRight - kLeft);
  };
  const auto y_of = [&](double count) {
    // SVG's y grows downward, so a count is measured up from kBottom; a count of 10^y_decades
    // reaches kTop.
    return kBottom - std::log10(std::max(count, 1.0)) / y_decades * (kBottom - kTop);
  };
  // The 640 by 390 view leaves room below kBottom for the rank labels (y 348) and the axis title
  // (y 376), and left of kLeft for the count labels.
  std::string svg =
      "<figure><svg viewBox=\"0 0 640 390\" role=\"img\" aria-label=\"Sıra–sıklık grafiği\">\n";
  // A grid line and a label go at each power of ten, from 1 (d = 0) to the axis's end.
  for (int d = 0; d <= x_decades; ++d) {
    const std::string x = Coordinate(x_of(std::pow(10.0, d)));
    svg += "<line class=\"izgara\" x1=\"" + x + "\" y1=\"" + Coordinate(kTop) + "\" x2=\"" + x +
           "\" y2=\"" + Coordinate(kBottom) + "\"/><text x=\"" + x + "\" y=\"348\" " +
           "text-anchor=\"middle\">" + Grouped(static_cast<int64_t>(std::pow(10.0, d))) +
           "</text>\n";
  }
  // Count labels sit 6 units left of the axis, right-aligned, with dy 4 to centre them on their
  // grid line.
  for (int d = 0; d <= y_decades; ++d) {
    const std::string y = Coordinate(y_of(std::pow(10.0, d)));
    svg += "<line class=\"izgara\" x1=\"" + Coordinate(kLeft) + "\" y1=\"" + y + "\" x2=\"" +
           Coordinate(kRight) + "\" y2=\"" + y + "\"/><text x=\"" + Coordinate(kLeft - 6) +
           "\" y=\"" + y + "\" dy=\"4\" text-anchor=\"end\">" +
           Grouped(static_cast<int64_t>(std::pow(10.0, d))) + "</text>\n";
  }
  // These axis lines repeat kLeft, kTop, kRight and kBottom as literals, so they must be changed
  // together with those constants.
  svg +=
      "<line class=\"eksen\" x1=\"70\" y1=\"330\" x2=\"620\" y2=\"330\"/>"
      "<line class=\"eksen\" x1=\"70\" y1=\"12\" x2=\"70\" y2=\"330\"/>\n"
      "<text x=\"345\" y=\"376\" text-anchor=\"middle\">Sıra (sayıya göre, log ölçek)</text>\n"
      "<text transform=\"translate(16 171) rotate(-90)\" text-anchor=\"middle\">"
      "Sayı (log ölçek)</text>\n";
  page.Markup(svg);
  // The circles go straight to the page rather than into svg, so a list with many distinct counts
  // is streamed out instead of built up as one string.
  for (const RankPoint& p : points) {
    page.Markup("<circle cx=\"");
    page.Markup(Coordinate(x_of(static_cast<double>(p.rank))));
    page.Markup("\" cy=\"");
    page.Markup(Coordinate(y_of(static_cast<double>(p.count))));
    // The title child gives each point a tooltip with its rank and count.
    page.Markup("\" r=\"3\"><title>sıra ");
    page.Number(p.rank);
    page.Markup(", sayı ");
    page.Number(p.count);
    page.Markup("</title></circle>\n");
  }
  page.Markup(
      "</svg><figcaption>Sıra–sıklık grafiği (log–log): her sayı için bir nokta, o sayıyla "
      "geçen ilk kelimenin sayıya göre sırasında.</figcaption></figure>\n");
}

// Each chunk is a table of its own so that content-visibility can skip it. The columns still line
// up across chunks through kStyle's fixed table layout and the count column's fixed width.
void WriteRows(const ListText& list, PageWriter& page) {
  page.Markup("<div id=\"liste\">\n");
  Chunk chunk;
  size_t rows = 0;
  for (const ListEntry& entry : list.entries) {
    std::string& m = chunk.markup();
    // A table opens on a chunk's first row and closes once the chunk holds kListChunkRows rows, or
    // at the end of the list.
    if (rows == 0) m += "<table>";
    // The tab and the line break show as nothing; the page's script reads
    // a chunk's rows from its text by them.
    m += "<tr><td>";
    AppendEscaped(entry.word, m);
    // The tr and td elements are left unclosed; HTML closes them at the next tr, or at </table>.
    m += "\t<td>";
    m += std::to_string(entry.count);
    m += '\n';
    // AddLines(0) counts every row as one line, so a full chunk is estimated at 250 × 22.4 = 5600
    // pixels.
    chunk.AddLines(0);
    if (++rows == kListChunkRows) {
      m += "</table>";
      chunk.WriteTo(page);
      rows = 0;
    }
  }
  // A last, partial chunk gets its closing tag here. With no entries nothing is pending, and
  // WriteTo writes nothing.
  if (rows > 0) chunk.markup() += "</table>";
  chunk.WriteTo(page);
  page.Markup("</div>\n");
}

// --- The concordance ---------------------------------------------------------

// The concordance's style: the bar's link to its section, its search box,
// and the lines in context (under a location of the index, and in the
// section), in the columns of a keyword-in-context view: the location, the
// text before the word aligned right, the word marked, the text after.
constexpr std::string_view kConcordanceStyle = R"(
nav.bolum{float:right}
#baglam{min-height:calc(100vh - var(--ust))}
.c a.y{color:inherit;text-decoration:none;cursor:pointer;border-radius:2px}
.c a.y:hover,.c a.y:focus{color:#04c;text-decoration:underline}
.c a.y[aria-expanded=true]{background:#fe6}
.c p.uzun{cursor:pointer}
.kw,#bliste{display:grid;grid-template-columns:max-content minmax(0,1fr) max-content minmax(0,1fr);
column-gap:.35em;font-size:.9em;line-height:1.35}
.kw{margin:.15em 0 .3em 2.2em;padding:.2em .4em;background:#f5f5f0;border-left:3px solid #fe6}
.s{display:contents}
.s>span{white-space:pre;overflow:hidden}
.s>.yer{color:#666;font-size:.85em;align-self:center}
.s>.once{display:flex;justify-content:flex-end}
.s>mark{background:#fe6;font-weight:bold;padding:0 .1em}
#bliste>.bb,#bliste>.bf{grid-column:1/-1;margin:.5em 0 .1em}
#bliste>.bf{margin:.2em 0 0 .6em;font-style:italic}
#barama{margin:.3em 0 .6em}
#bara{font:inherit;width:14em;padding:.1em .3em}
#bsonuc{color:#444;margin-left:.6em}
#bliste>button{grid-column:1/-1;justify-self:start;margin:.5em 0;font:inherit}
@media print{.kw,#barama,#bliste>button{display:none}#baglam{min-height:0}}
)";

// The concordance's script. The page holds the concordance as text, read
// only when first needed: #bg-yer the occurrences, form after form (a line
// break after each form's), each occurrence as three numbers (the text
// line, where the word begins in it, its length) in digits of 32 that say
// where a number ends; #bg-madde the heads (after a tab) and forms in the
// walk's order, one a line; #bg-satir the text lines, each once, its
// location, a tab and the line ("<" written as U+E000, so that no line ends
// the script element). Only the lines asked for become elements: those of
// a location of the index one clicks (its locations become links as their
// chunk nears the screen), and those of the forms the section's search
// finds, a few hundred at a time.
constexpr std::string_view kConcordanceScript = R"(
(function () {
'use strict';
var root = document.documentElement;
var folds = new Map(), sources = '';
for (var f = 0; f < FOLDS.length; f += 2) {
  folds.set(String.fromCodePoint(FOLDS[f]), String.fromCodePoint(FOLDS[f + 1]));
  sources += '\\u{' + FOLDS[f].toString(16) + '}';
}
var foldable = sources ? new RegExp('[' + sources + ']', 'u') : null;
// A text as the page's search folds it.
function fold(text) {
  text = text.normalize('NFC');
  if (!foldable || !foldable.test(text)) return text;
  var out = '';
  for (var ch of text) {
    var to = folds.get(ch);
    out += to === undefined ? ch : to;
  }
  return out;
}
function block(id) {
  return document.getElementById(id).textContent;
}
function unmasked(text) {
  return text.indexOf('\uE000') < 0 ? text : text.replace(/\uE000/g, '<');
}

var DIGITS = '0123456789abcdefghijklmnopqrstuv', MORE = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%*+';
var digit = new Int8Array(128).fill(-1);
for (var d = 0; d < 32; ++d) {
  digit[DIGITS.charCodeAt(d)] = d;
  digit[MORE.charCodeAt(d)] = 32 + d;
}
// The occurrences, where each form's begin; the text lines; the heads and
// forms, where each form begins among them, the head of each, the heads'
// first forms (on a list each word is a head).
var occurrences = null, begins = null, lines = null;
var entries = null, formStarts = null, headOf = null, heads = [], firstForms = [], keys = null;
// The occurrences and the lines, for any line shown.
function read() {
  if (begins) return;
  occurrences = block('bg-yer');
  var at = [0];
  for (var i = occurrences.indexOf('\n'); i >= 0; i = occurrences.indexOf('\n', i + 1)) {
    at.push(i + 1);
  }
  begins = Uint32Array.from(at);
  lines = block('bg-satir').split('\n');
}
// The heads and forms, for the search.
function readEntries() {
  if (entries !== null) return;
  entries = block('bg-madde');
  var starts = [], owner = [];
  for (var at = 0; at < entries.length;) {
    var end = entries.indexOf('\n', at);
    if (end < 0) end = entries.length;
    if (isIndex ? entries.charCodeAt(at) === 9 : true) {
      heads.push(unmasked(entries.slice(isIndex ? at + 1 : at, end)));
      firstForms.push(starts.length);
    }
    if (!isIndex || entries.charCodeAt(at) !== 9) {
      owner.push(heads.length - 1);
      starts.push(at);
    }
    at = end + 1;
  }
  formStarts = Uint32Array.from(starts);
  headOf = Int32Array.from(owner);
  firstForms.push(starts.length);
}
function formText(f) {
  var start = formStarts[f], end = entries.indexOf('\n', start);
  return unmasked(entries.slice(start, end < 0 ? entries.length : end));
}
// The occurrences of form `f`: line, start, length, one after another.
function occurrencesOf(f) {
  read();
  var out = [], value = 0;
  for (var i = begins[f], end = begins[f + 1] - 1; i < end; ++i) {
    var v = digit[occurrences.charCodeAt(i)];
    if (v >= 32) {
      value = value * 32 + v - 32;
    } else {
      out.push(value * 32 + v);
      value = 0;
    }
  }
  return out;
}
var WIDTH = CONTEXT;
// The line of an occurrence: its location, the text before the word (the
// end of it), the word marked, the text after (the start of it).
function lineElement(o, at) {
  var text = unmasked(lines[o[at]] || ''), tab = text.indexOf('\t');
  var body = text.slice(tab + 1), start = o[at + 1], end = start + o[at + 2];
  var row = document.createElement('div');
  row.className = 's';
  var parts = [['yer', text.slice(0, tab)],
               ['once', (start > WIDTH ? '\u2026' : '') + body.slice(Math.max(0, start - WIDTH), start)],
               ['mark', body.slice(start, end)],
               ['sonra', body.slice(end, end + WIDTH) + (body.length > end + WIDTH ? '\u2026' : '')]];
  parts.forEach(function (p) {
    var cell = document.createElement(p[0] === 'mark' ? 'mark' : 'span');
    if (p[0] !== 'mark') cell.className = p[0];
    cell.textContent = p[1];
    row.appendChild(cell);
  });
  return row;
}

// The index: each location a form lists becomes a link to its lines once
// its chunk nears the screen (12a (3): the three lines of 12a). A form of
// very many locations keeps its text, which is as quick to make links of
// on the screen: a click on it finds the location it fell on.
var LONG = 3000;
var index = document.getElementById('dizin');
var isIndex = !!index;
// The number of the form of paragraph `p` in the walk.
function formOf(p) {
  var head = p.parentElement, f = +head.dataset.f;
  for (var q = head.firstElementChild.nextElementSibling; q !== p; q = q.nextElementSibling) {
    if (q.tagName === 'P' && !q.classList.contains('anlam')) ++f;
  }
  return f;
}
function linkLocations(chunk) {
  for (var head = chunk.firstElementChild; head; head = head.nextElementSibling) {
    for (var p = head.firstElementChild.nextElementSibling; p; p = p.nextElementSibling) {
      if (p.tagName !== 'P' || p.className !== '') continue;
      var text = p.textContent, space = text.indexOf(' ');
      if (space < 0) continue;
      if (text.length > LONG) {
        p.className = 'uzun';
        continue;
      }
      p.textContent = text.slice(0, space + 1);
      var first = 0;
      text.slice(space + 1).split(', ').forEach(function (location, j) {
        if (j > 0) p.appendChild(document.createTextNode(', '));
        var repeat = / \((\d+)\)$/.exec(location), times = repeat ? +repeat[1] : 1;
        var a = document.createElement('a');
        a.className = 'y';
        a.tabIndex = 0;
        a.setAttribute('role', 'button');
        a.setAttribute('aria-expanded', 'false');
        a.dataset.i = first;
        a.dataset.n = times;
        a.textContent = location;
        first += times;
        p.appendChild(a);
      });
    }
  }
}
// The occurrences of the location at character `offset` of a form's
// paragraph: [the first, how many]; null off the locations.
function locationAt(p, offset) {
  var text = p.textContent, at = text.indexOf(' ') + 1, first = 0;
  if (at === 0 || offset < at) return null;
  while (at < text.length) {
    var end = text.indexOf(', ', at);
    if (end < 0) end = text.length;
    var repeat = / \((\d+)\)$/.exec(text.slice(at, end)), times = repeat ? +repeat[1] : 1;
    if (offset < end + 2) return [first, times];
    first += times;
    at = end + 2;
  }
  return null;
}
// Shows the lines of occurrences [first, first + times) of the form of
// paragraph `p` below it, or hides them again; `a`: the link clicked.
function toggle(p, first, times, a) {
  var next = p.nextElementSibling;
  var open = next && next.classList.contains('kw') ? next : null;
  var same = open && open.dataset.y === String(first);
  if (open) {
    open.remove();
    p.querySelectorAll('a.y[aria-expanded=true]').forEach(function (b) {
      b.setAttribute('aria-expanded', 'false');
    });
  }
  if (same) return;
  var o = occurrencesOf(formOf(p)), panel = document.createElement('div');
  panel.className = 'kw';
  panel.dataset.y = first;
  for (var k = first; k < first + times && 3 * k < o.length; ++k) {
    panel.appendChild(lineElement(o, 3 * k));
  }
  p.after(panel);
  if (a) a.setAttribute('aria-expanded', 'true');
}
// A click on a long form's text: the character it fell on.
function clickedOffset(p, e) {
  var node = null, offset = 0;
  if (document.caretPositionFromPoint) {
    var place = document.caretPositionFromPoint(e.clientX, e.clientY);
    if (place) node = place.offsetNode, offset = place.offset;
  } else if (document.caretRangeFromPoint) {
    var range = document.caretRangeFromPoint(e.clientX, e.clientY);
    if (range) node = range.startContainer, offset = range.startOffset;
  }
  if (!node || !p.contains(node)) return -1;
  for (var t = p.firstChild; t && t !== node; t = t.nextSibling) offset += t.textContent.length;
  return offset;
}
if (index) {
  // The chunks come near in numbers after a jump or a search: their links
  // are made in short slices, so that the page never freezes meanwhile.
  var waiting = [], linking = false, slices = new MessageChannel();
  slices.port1.onmessage = function () {
    var until = performance.now() + 8;
    while (waiting.length > 0 && performance.now() < until) linkLocations(waiting.pop());
    linking = waiting.length > 0;
    if (linking) slices.port2.postMessage(0);
  };
  var near = new IntersectionObserver(function (entries) {
    entries.forEach(function (e) {
      if (!e.isIntersecting) return;
      near.unobserve(e.target);
      waiting.push(e.target);
    });
    if (!linking && waiting.length > 0) {
      linking = true;
      slices.port2.postMessage(0);
    }
  }, {rootMargin: '50% 0px'});
  index.querySelectorAll('.c').forEach(function (c) { near.observe(c); });
  index.addEventListener('click', function (e) {
    var a = e.target.closest('a.y');
    if (a) {
      toggle(a.parentElement, +a.dataset.i, +a.dataset.n, a);
      return;
    }
    var p = e.target.closest('p.uzun');
    var found = p && locationAt(p, clickedOffset(p, e));
    if (found) toggle(p, found[0], found[1], null);
  });
  index.addEventListener('keydown', function (e) {
    var a = e.target.closest('a.y');
    if (a && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      toggle(a.parentElement, +a.dataset.i, +a.dataset.n, a);
    }
  });
}

// The section's search: the heads (the words of a list) that begin with
// what one types, folded as the page's search folds, each with its forms
// and their lines; on an index also the lines of a word written longer
// than its head ("evde": the lines of ev's forms whose word begins so). A
// few hundred lines at a time.
var box = document.getElementById('bara');
var status = document.getElementById('bsonuc');
var list = document.getElementById('bliste');
document.getElementById('barama').hidden = false;
// What was found: forms, each with the numbers of its occurrences found
// (null: all); how far they are shown.
var PAGE = 300, found = [], shown = 0, shownLines = 0, lastHead = -1, headsOfKey = null;
// The number of occurrences of form `f`: of the digits that end a number,
// one in three.
function countOf(f) {
  read();
  var ends = 0;
  for (var i = begins[f], end = begins[f + 1] - 1; i < end; ++i) {
    if (digit[occurrences.charCodeAt(i)] < 32) ++ends;
  }
  return ends / 3;
}
// The word of the occurrence at `at` of `o`, folded.
function foldedWord(o, at) {
  var text = lines[o[at]] || '', from = text.indexOf('\t') + 1 + o[at + 1];
  return fold(unmasked(text.slice(from, from + o[at + 2])));
}
// Shows the next lines found: a head's name before its first form's, a
// form's before its first line.
function more() {
  var button = list.querySelector('button');
  if (button) button.remove();
  var budget = PAGE;
  while (shown < found.length && budget > 0) {
    var f = found[shown][0], picks = found[shown][1], h = headOf[f];
    if (shownLines === 0) {
      if (isIndex && h !== lastHead) {
        var b = document.createElement('div');
        b.className = 'bb';
        b.appendChild(document.createElement('b')).textContent = heads[h];
        list.appendChild(b);
      }
      lastHead = h;
      var title = document.createElement('div');
      title.className = 'bf';
      title.textContent = formText(f);
      list.appendChild(title);
    }
    var o = occurrencesOf(f), count = picks ? picks.length : o.length / 3;
    for (; shownLines < count && budget > 0; ++shownLines, --budget) {
      list.appendChild(lineElement(o, 3 * (picks ? picks[shownLines] : shownLines)));
    }
    if (shownLines >= count) {
      ++shown;
      shownLines = 0;
    }
  }
  if (shown < found.length) {
    var next = document.createElement('button');
    next.type = 'button';
    next.textContent = 'Daha fazla göster';
    next.addEventListener('click', more);
    list.appendChild(next);
  }
}
function search() {
  read();
  readEntries();
  if (!keys) {
    keys = heads.map(fold);
    headsOfKey = new Map();
    keys.forEach(function (key, h) {
      if (headsOfKey.has(key)) headsOfKey.get(key).push(h);
      else headsOfKey.set(key, [h]);
    });
  }
  var q = fold(box.value.trim()), lineCount = 0;
  found = [];
  shown = 0;
  shownLines = 0;
  lastHead = -1;
  list.textContent = '';
  if (q !== '') {
    for (var h = 0; h < keys.length; ++h) {
      if (!keys[h].startsWith(q)) continue;
      for (var f = firstForms[h]; f < firstForms[h + 1]; ++f) {
        found.push([f, null]);
        lineCount += countOf(f);
      }
    }
    for (var n = 1; isIndex && n < q.length; ++n) {
      (headsOfKey.get(q.slice(0, n)) || []).forEach(function (shorter) {
        for (var g = firstForms[shorter]; g < firstForms[shorter + 1]; ++g) {
          var o = occurrencesOf(g), picks = [];
          for (var at = 0; at < o.length; at += 3) {
            if (foldedWord(o, at).startsWith(q)) picks.push(at / 3);
          }
          if (picks.length === 0) continue;
          found.push([g, picks]);
          lineCount += picks.length;
        }
      });
    }
    found.sort(function (a, b) { return a[0] - b[0]; });
    more();
  }
  status.textContent = q === '' ? '' : found.length > 0 ? lineCount + ' satır' : 'Sonuç yok';
  root.dataset.baglam = q;
}
var timer = 0;
box.addEventListener('input', function () {
  clearTimeout(timer);
  timer = setTimeout(search, 200);
});
box.addEventListener('keydown', function (e) {
  if (e.key === 'Enter') { clearTimeout(timer); search(); }
});
})();
)";

/// Appends the program's `bytes` as UTF-8 to a text block of the page,
/// with "<" as U+E000 and a tab or a line break as a space.
void AppendBlockText(std::string_view bytes, const CharacterBytes& characters, std::string& out) {
  // from marks where this text begins, so only the newly appended part is checked and rewritten,
  // not what out held before.
  const size_t from = out.size();
  AppendProgramText(bytes, characters, out);
  // Most text holds none of these characters and is kept just as AppendProgramText wrote it.
  if (out.find_first_of("<\t\n\r", from) == std::string::npos) return;
  std::string masked;
  for (size_t k = from; k < out.size(); ++k) {
    const char c = out[k];
    if (c == '<') {
      // These bytes are U+E000 in UTF-8, which the script's unmasked turns back into "<". With no
      // "<" inside the text/plain script element, no line can end that element early.
      masked += "\xEE\x80\x80";
    } else {
      // A tab or a line break would split the blocks' records, whose fields the script finds by
      // those two characters. In the decoded text each replacement takes the place of exactly one
      // character.
      masked += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    }
  }
  out.resize(from);
  out += masked;
}

/// Appends `n` in the digits of the occurrences' block: base 32, most
/// significant first, each digit but the last from MORE, the last from
/// DIGITS (the script's names).
void AppendOccurrenceNumber(uint64_t n, std::string& out) {
  // These tables must match the script's DIGITS and MORE character for character.
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  static constexpr char kMore[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%*+";
  char reversed[16];
  int count = 0;
  // The least significant digit is written first, from kDigits, and it marks where the number
  // ends. Example: 33 = 1 × 32 + 1 is written B1, with B as kMore[1] and 1 as kDigits[1]; 0 is
  // written just 0.
  reversed[count++] = kDigits[n % 32];
  for (n /= 32; n > 0; n /= 32) reversed[count++] = kMore[n % 32];
  while (count > 0) out += reversed[--count];
}

/// The concordance's blocks: the occurrences go into the page as the walk
/// hands them over; the heads and forms, and each text line once (known by
/// where it begins), are kept for the blocks after.
class ConcordanceBlocks final : public Concordance::Visitor {
 public:
  // Lines handed over after a Form are written as that form's occurrences, so the blocks follow
  // the walk's order of heads, forms and lines.
  ConcordanceBlocks(const CharacterBytes& characters, bool tilde_forms, PageWriter& page)
      : characters_(characters), tilde_forms_(tilde_forms), page_(page) {}

  void Head(std::string_view head) override {
    // A leading tab marks a head in bg-madde. On an index page, the script's readEntries tells
    // heads from forms by it.
    entries_ += '\t';
    AppendBlockText(head, characters_, entries_);
    entries_ += '\n';
  }
  void Form(std::string_view form) override {
    // A line break goes before every form but the first, and Finish adds the last one. Each form's
    // occurrences therefore end in one line break, and the script finds form f's between begins[f]
    // and begins[f+1] - 1; a form without lines gives an empty record.
    if (forms_++ > 0) page_.Markup("\n");
    if (tilde_forms_) {
      std::string shown;
      // The form is turned into UTF-8 before TildeForm takes what follows its '.', so the search
      // shows it as the index page shows it.
      AppendBlockText(form, characters_, shown);
      entries_ += TildeForm(shown);
    } else {
      AppendBlockText(form, characters_, entries_);
    }
    entries_ += '\n';
  }
  void Line(const ConcordanceLine& line) override {
    // A text line is known by the address where its before part starts, so each line is stored
    // once. A new id is the map's size before inserting, so ids run 0, 1, 2 in the order lines go
    // into lines_, which is their index after the script splits bg-satir.
    const auto [known, added] =
        line_ids_.try_emplace(line.before.data(), static_cast<uint32_t>(line_ids_.size()));
    if (added) {
      AppendBlockText(line.location, characters_, lines_);
      lines_ += '\t';
      AppendBlockText(line.before, characters_, lines_);
      AppendBlockText(line.word, characters_, lines_);
      AppendBlockText(line.after, characters_, lines_);
      lines_ += '\n';
    }
    occurrence_.clear();
    AppendOccurrenceNumber(known->second, occurrence_);
    // before.size() is where the word begins in the line, counted in the program's bytes, and
    // word.size() is its length. The script slices the decoded line by these two numbers.
    AppendOccurrenceNumber(line.before.size(), occurrence_);
    AppendOccurrenceNumber(line.word.size(), occurrence_);
    // Each occurrence goes to the page as soon as it is seen, so the occurrences never gather in
    // memory; only the heads, forms and lines wait for Finish.
    page_.Markup(occurrence_);
  }

  /// Ends the occurrences' block, and writes the other two.
  void Finish() {
    // Without forms no line break was written, and the occurrences block stays empty.
    if (forms_ > 0) page_.Markup("\n");
    // This closes bg-yer, which WriteConcordance opened. bg-madde and bg-satir follow as further
    // text/plain script elements, which the browser keeps as text and does not run.
    page_.Markup("</script>\n<script type=\"text/plain\" id=\"bg-madde\">");
    page_.Markup(entries_);
    page_.Markup("</script>\n<script type=\"text/plain\" id=\"bg-satir\">");
    // Without this, the script's split on line breaks would give one entry more than there are
    // line ids.
    if (!lines_.empty()) lines_.pop_back();  // the line break after the last line
    page_.Markup(lines_);
    page_.Markup("</script>\n");
  }

 private:
  const CharacterBytes& characters_;
  const bool tilde_forms_;
  PageWriter& page_;
  size_t forms_ = 0;
  std::string entries_;
  std::string lines_;
  // The map is keyed by pointer, so the text the walk hands over must stay at the same address for
  // the whole walk.
  std::unordered_map<const char*, uint32_t> line_ids_;
  std::string occurrence_;
};

/// The link of the bar on top to the concordance's section.
void WriteConcordanceLink(PageWriter& page) {
  // The link sits in the sticky bar, and kConcordanceStyle floats it to the right of the letters.
  page.Markup("<nav class=\"bolum\" aria-label=\"Bölümler\"><a href=\"#baglam\">Bağlam</a></nav>");
}

/// The concordance's section, its search box and its blocks; empty, or
/// what went wrong.
std::string WriteConcordance(const Concordance& concordance, bool tilde_forms, PageWriter& page) {
  // The search box stays hidden until the concordance script shows it. The script element opened
  // last receives the occurrences that the walk writes next.
  page.Markup(
      "<section id=\"baglam\"><h2>Bağlam</h2>\n<div id=\"barama\" hidden><input type=\"search\" "
      "id=\"bara\" placeholder=\"Ara\" autocomplete=\"off\" spellcheck=\"false\" "
      "aria-label=\"Bağlamda ara\"><span id=\"bsonuc\" aria-live=\"polite\"></span></div>\n"
      "<div id=\"bliste\"></div>\n</section>\n"
      "<script type=\"text/plain\" id=\"bg-yer\">");
  ConcordanceBlocks blocks(concordance.characters(), tilde_forms, page);
  // Walk writes into the page through the visitor as it goes, so whatever it wrote stays in the
  // page even when it returns false.
  const bool whole = concordance.Walk(blocks);
  // Finish runs even after a walk that stopped short, so all three blocks are closed and the
  // page's markup stays well formed for the script that follows.
  blocks.Finish();
  // A walk that did not complete returns this Turkish message; an empty string means the whole
  // concordance was written.
  return whole ? std::string() : std::string("bellek yetmedi");
}

/// The concordance's script, with the width of the text shown before and
/// after a word.
std::string ConcordanceScript() {
  // The only CONTEXT in kConcordanceScript is WIDTH's value, and 7 is its length. The script then
  // shows WIDTH characters, twice kConcordanceContext, on each side of the word.
  std::string script(kConcordanceScript);
  const size_t at = script.find("CONTEXT");
  script.replace(at, 7, std::to_string(2 * kConcordanceContext));
  return script;
}

}  // namespace

// A pair is added for each character that the coding files under a different Latin letter. The
// page's search then matches words the way the chosen program folds them.
std::vector<SearchFold> SearchFolds(const Alphabet& alphabet, bool index_program) {
  const CharacterBytes& characters = alphabet.characters();
  const uint8_t* classes = alphabet.coding(index_program).classes[1];
  std::vector<SearchFold> folds;
  const auto consider = [&](uint32_t c) {
    const uint8_t filed = classes[characters.ByteOf(c)];
    // A class of 0 or a space means the character is filed under no letter, so it gets no fold and
    // is searched as typed.
    if (filed == 0 || filed == ' ') return;
    const uint32_t letter = characters.CodePointOf(filed);
    if (letter != c && IsLatinLetter(letter)) folds.push_back({c, letter});
  };
  // Only the Latin range from the space up and CharacterBytes' additional range are scanned;
  // characters outside them get no fold.
  for (uint32_t c = 0x20; c < CharacterBytes::kLatinEnd; ++c) consider(c);
  for (uint32_t c = CharacterBytes::kAdditionalBegin; c < CharacterBytes::kAdditionalEnd; ++c) {
    consider(c);
  }
  return folds;
}

std::vector<RankPoint> RankFrequencyPoints(const ListText& list) {
  std::vector<int64_t> counts;
  counts.reserve(list.entries.size());
  for (const ListEntry& entry : list.entries) counts.push_back(entry.count);
  // The counts are sorted falling, so position k holds the (k+1)-th largest count, which is the
  // rank given to the point.
  std::sort(counts.begin(), counts.end(), std::greater<>());
  std::vector<RankPoint> points;
  for (size_t k = 0; k < counts.size(); ++k) {
    // A point is added only where a new count first appears. Example: counts 5, 3, 3, 1 give the
    // points (1, 5), (2, 3) and (4, 1).
    if (k == 0 || counts[k] != counts[k - 1]) {
      points.push_back({static_cast<int64_t>(k) + 1, counts[k]});
    }
  }
  return points;
}

std::string WriteIndexHtml(const IndexText& index, const DocumentInfo& info, OutputFile& out) {
  // A run without an alphabet of its own uses the built-in one, which gives the search its folds.
  const Alphabet& alphabet = info.alphabet != nullptr ? *info.alphabet : Alphabet::BuiltIn();
  const bool with_concordance = info.concordance != nullptr;
  PageWriter page(out);
  std::string more_style;
  // The meaning style is added only with a glossary, so an index page without one keeps the shared
  // style alone.
  if (info.glossary != nullptr) more_style += kMeaningStyle;
  if (with_concordance) more_style += kConcordanceStyle;
  WriteHead(info.title, "Dizin", page, more_style);
  page.Markup("<p class=\"sira\">");
  page.Text(index.alphabet_line);
  // #ust holds the letters, the concordance link and the search box, and it stays at the top as
  // the page scrolls.
  page.Markup("</p>\n<div id=\"ust\">");
  WriteLetterBar(index, page);
  if (with_concordance) WriteConcordanceLink(page);
  WriteSearchBox("Madde başlarında ara", page);
  page.Markup("</div>\n");
  // with_concordance is passed as numbered, so data-f is written only when the concordance script
  // will read it.
  WriteHeads(index, info.tilde_forms, info.glossary, with_concordance, page);
  WriteProblems(index, page);
  page.Markup("<section id=\"toplam\">\n");
  WriteTotals(index.totals, page);
  page.Markup("</section>\n");
  // Without a concordance the page ends with the shared script, and nothing here can fail.
  if (!with_concordance) {
    WriteScript(alphabet, true, page);
    return {};
  }
  std::string error = WriteConcordance(*info.concordance, info.tilde_forms, page);
  // The script goes after the concordance blocks so that they exist when it reads them by id. true
  // makes the search fold as the index program folds.
  WriteScript(alphabet, true, page, ConcordanceScript());
  return error;
}

std::string WriteListHtml(const ListText& list, const DocumentInfo& info, OutputFile& out) {
  const Alphabet& alphabet = info.alphabet != nullptr ? *info.alphabet : Alphabet::BuiltIn();
  PageWriter page(out);
  const bool with_concordance = info.concordance != nullptr;
  // The list page adds only the concordance's style, since it shows no meanings.
  WriteHead(info.title, "Sıklık listesi", page,
            with_concordance ? kConcordanceStyle : std::string_view());
  page.Markup("<section id=\"ozet\">\n");
  WriteTotals(list.totals, page);
  page.Markup("<p>Bir kez geçen kelime: ");
  // The number of words whose count is exactly 1, counted from the list's own entries.
  page.Number(std::count_if(list.entries.begin(), list.entries.end(),
                            [](const ListEntry& e) { return e.count == 1; }));
  page.Markup("</p>\n");
  // Statistics, when the run gives them, stand between the totals and the plot.
  if (info.statistics != nullptr) {
    page.Markup("<div id=\"istatistik\"><h3>Kelime istatistikleri</h3>\n");
    for (const auto& [label, value] : StatisticsLines(*info.statistics)) {
      page.Markup("<p>");
      page.Text(label);
      page.Markup(": ");
      page.Text(value);
      page.Markup("</p>\n");
    }
    page.Markup("</div>\n");
  }
  WritePlot(RankFrequencyPoints(list), page);
  // On the list page the bar holds the header table #bas. Its buttons' data-sutun values, kelime
  // and sayi, are the columns sortBy knows. Kelime starts out ascending, which matches the
  // script's starting column.
  page.Markup("</section>\n<div id=\"ust\">");
  if (with_concordance) WriteConcordanceLink(page);
  WriteSearchBox("Kelimelerde ara", page);
  page.Markup(
      "<table id=\"bas\"><tr><th aria-sort=\"ascending\"><button type=\"button\" "
      "data-sutun=\"kelime\">Kelime</button><th aria-sort=\"none\"><button type=\"button\" "
      "data-sutun=\"sayi\">Sayı</button></table></div>\n");
  // The rows go out in the list's own order, the order the script's listOrder brings back.
  WriteRows(list, page);
  if (!with_concordance) {
    WriteScript(alphabet, false, page);
    return {};
  }
  // A list's forms are always passed to the concordance without tildes.
  std::string error = WriteConcordance(*info.concordance, false, page);
  WriteScript(alphabet, false, page, ConcordanceScript());
  return error;
}

}  // namespace kavinta
