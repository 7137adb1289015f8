#include "formats/reverse_index.h"

#include <algorithm>
#include <numeric>

#include "formats/docx.h"
#include "formats/web_pages.h"
#include "words/text_encoding.h"

namespace kavinta {
namespace {

/// Whether a code point is a combining mark, which takes no place of its
/// own on a line.
bool IsCombiningMark(uint32_t c) {
  return (c >= 0x300 && c < 0x370) || (c >= 0x1AB0 && c < 0x1B00) || (c >= 0x1DC0 && c < 0x1E00) ||
         (c >= 0x20D0 && c < 0x2100) || (c >= 0xFE20 && c < 0xFE30);
}

std::vector<uint32_t> CodePointsOf(std::string_view utf8) {
  std::vector<uint32_t> code_points;
  for (size_t at = 0; at < utf8.size();) code_points.push_back(NextCodePointOf(utf8, at));
  return code_points;
}

/// The characters a word takes on a line: its code points but combining
/// marks.
size_t WidthOf(std::string_view utf8) {
  size_t width = 0;
  for (size_t at = 0; at < utf8.size();)
    width += IsCombiningMark(NextCodePointOf(utf8, at)) ? 0 : 1;
  return width;
}

/// The entries in the order of their keys, ties as they are.
ReverseIndex Ordered(std::vector<ReverseEntry> entries, const Alphabet& alphabet,
                     bool index_program) {
  std::vector<std::string> keys;
  keys.reserve(entries.size());
  for (const ReverseEntry& entry : entries) {
    keys.push_back(ReverseSortKey(entry.word, alphabet, index_program));
  }
  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
  ReverseIndex reverse;
  reverse.index_program = index_program;
  reverse.entries.reserve(entries.size());
  for (const size_t k : order) reverse.entries.push_back(entries[k]);
  return reverse;
}

// The page's style: the words right-aligned in their column, so that they
// end under each other; the long list in chunks that the browser lays out
// only when they are near the screen, as on the other pages.
constexpr std::string_view kStyle = R"(
[hidden]{display:none!important}
body{font:16px/1.4 "DejaVu Serif","Noto Serif","Times New Roman",serif;margin:0 auto;
max-width:52em;padding:0 1em 2em;color:#111;background:#fff}
h1{font-size:1.6em;margin:.7em 0 .2em}
.aciklama{color:#444;margin:0 0 .6em}
#ust{position:sticky;top:0;z-index:1;background:#fff;border-bottom:1px solid #ccc;padding:.3em 0}
#ara{font:inherit;width:14em;padding:.1em .3em}
#sonuc{color:#444;margin-left:.6em}
.c{content-visibility:auto}
table{table-layout:fixed;width:100%;border-collapse:collapse}
td{padding:0 .4em;text-align:right;overflow-wrap:anywhere}
td+td{width:5em;padding-left:1em;text-align:left;color:#444}
@media print{
body{max-width:none;padding:0;font-size:10pt}
#ust{display:none}
.c{content-visibility:visible}
}
)";

// The search box: shows the rows whose folded word ends in the folded
// query, a chunk without any hidden whole. FOLDS (set before it) pairs each
// character the search folds with what it folds to; <html> marks in
// data-arama the folded query the page answered.
constexpr std::string_view kScript = R"(
(function () {
'use strict';
var folds = new Map(), sources = '';
for (var f = 0; f < FOLDS.length; f += 2) {
  folds.set(String.fromCodePoint(FOLDS[f]), String.fromCodePoint(FOLDS[f + 1]));
  sources += '\\u{' + FOLDS[f].toString(16) + '}';
}
var foldable = sources ? new RegExp('[' + sources + ']', 'u') : null;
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
var chunks = Array.prototype.slice.call(document.querySelectorAll('#ters .c'));
var bodies = chunks.map(function (c) { return c.querySelector('tbody'); });
// A chunk's rows give their words at once as its text: a tab after each
// word, a line break after each count. Read at the first search.
var words = null, shown = null;
function prepare() {
  if (words) return;
  words = bodies.map(function (b) {
    var lines = b.textContent.split('\n');
    lines.length = b.childElementCount;
    return lines.map(function (line) { return fold(line.slice(0, line.lastIndexOf('\t'))); });
  });
  shown = words.map(function (w) { return new Uint8Array(w.length).fill(1); });
}
function search() {
  prepare();
  var q = fold(box.value.trim()), found = 0;
  for (var c = 0; c < chunks.length; ++c) {
    var w = words[c], here = 0, j;
    for (j = 0; j < w.length; ++j) here += w[j].endsWith(q) ? 1 : 0;
    if (chunks[c].hidden !== (here === 0)) chunks[c].hidden = here === 0;
    if (here === 0) continue;
    found += here;
    var rows = bodies[c].children, s = shown[c];
    for (j = 0; j < w.length; ++j) {
      var hit = w[j].endsWith(q) ? 1 : 0;
      if (s[j] !== hit) {
        rows[j].hidden = !hit;
        s[j] = hit;
      }
    }
  }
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
})();
)";

/// Rows of the page in a chunk, and the height a row takes (16px/1.4).
constexpr size_t kChunkRows = 250;
constexpr int64_t kRowPixels = 23;

/// The most of the page held before it goes to its file.
constexpr size_t kFlushSize = size_t{1} << 20;

void FlushIfFull(std::string& page, OutputFile& out) {
  if (page.size() < kFlushSize) return;
  out.Write(page.data(), page.size());
  page.clear();
}

}  // namespace

std::string ReverseSortKey(std::string_view word, const Alphabet& alphabet, bool index_program) {
  const WordCoding& coding = alphabet.coding(index_program);
  const CharacterBytes& characters = alphabet.characters();
  const std::vector<uint32_t> code_points = CodePointsOf(word);
  std::string key;
  std::string variants;  // a digit per character, '0' for a place's first letter
  size_t last_variant = 0;
  // The characters from the end. A combining mark is no letter of any
  // alphabet (each letter is one character), and is left out as the
  // programs leave it out of words.
  for (auto c = code_points.rbegin(); c != code_points.rend(); ++c) {
    const uint64_t entry = coding.encoded[1][characters.ByteOf(*c)];
    if (entry == 0 || entry == WordCoding::kEndsWord) continue;
    for (int b = 0; b < WordCoding::CountOf(entry); ++b) {
      key += static_cast<char>((entry >> (8 * b)) & 0xFF);
    }
    const auto variant = static_cast<uint8_t>(entry >> WordCoding::kVariantShift);
    variants += static_cast<char>('0' + variant);
    if (variant != 0) last_variant = variants.size();
  }
  if (last_variant > 0) {
    key += static_cast<char>(kVariantMark);
    key.append(variants, 0, last_variant);
  }
  return key;
}

ReverseIndex ReverseIndexOf(const IndexText& index, const Alphabet& alphabet) {
  std::vector<ReverseEntry> entries;
  entries.reserve(index.heads.size());
  for (const IndexHead& head : index.heads) {
    if (head.text.empty()) continue;
    int64_t count = head.count;
    if (count < 0) {
      count = 0;
      for (int32_t k = 0; k < head.form_count; ++k) {
        LocationRun run(index.forms[static_cast<size_t>(head.first_form + k)].locations);
        RepeatedLocation location;
        while (run.Next(location)) count += location.times;
      }
    }
    entries.push_back({head.text, count});
  }
  return Ordered(std::move(entries), alphabet, true);
}

ReverseIndex ReverseIndexOf(const ListText& list, const Alphabet& alphabet) {
  std::vector<ReverseEntry> entries;
  entries.reserve(list.entries.size());
  for (const ListEntry& entry : list.entries) entries.push_back({entry.word, entry.count});
  return Ordered(std::move(entries), alphabet, false);
}

std::string ReverseIndexText(const ReverseIndex& reverse) {
  std::vector<size_t> widths;
  widths.reserve(reverse.entries.size());
  size_t widest = 0;
  for (const ReverseEntry& entry : reverse.entries) {
    widths.push_back(WidthOf(entry.word));
    widest = std::max(widest, widths.back());
  }
  std::string text = "Ters dizin\r\n\r\n";
  for (size_t k = 0; k < reverse.entries.size(); ++k) {
    text.append(widest - widths[k], ' ');
    text += reverse.entries[k].word;
    text += "  ";
    text += std::to_string(reverse.entries[k].count);
    text += "\r\n";
  }
  return text;
}

std::string WriteReverseHtml(const ReverseIndex& reverse, const DocumentInfo& info,
                             OutputFile& out) {
  const Alphabet& alphabet = info.alphabet != nullptr ? *info.alphabet : Alphabet::BuiltIn();
  std::string page;
  page.reserve(kFlushSize + 4096);
  page +=
      "<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<link rel=\"icon\" href=\"data:,\">\n<title>";
  AppendXmlEscaped(page, info.title);
  page += " \xE2\x80\x93 Ters dizin</title>\n<style>";
  page += kStyle;
  // The column of words as wide as the longest word needs, about.
  size_t widest = 0;
  for (const ReverseEntry& entry : reverse.entries) widest = std::max(widest, WidthOf(entry.word));
  page += "#ters{max-width:";
  page += std::to_string(std::min<size_t>(widest, 60) * 6 / 10 + 8);
  page += "em}\n</style>\n</head>\n<body>\n<h1>";
  AppendXmlEscaped(page, info.title);
  page +=
      "</h1>\n<p class=\"aciklama\">Ters dizin: kelimeler sondan başa okunarak sıralı.</p>\n"
      "<div id=\"ust\"><div id=\"arama\" hidden><input type=\"search\" id=\"ara\" "
      "placeholder=\"Kelime sonu\" autocomplete=\"off\" spellcheck=\"false\" "
      "aria-label=\"Kelime sonlarında ara\"><span id=\"sonuc\" aria-live=\"polite\"></span>"
      "</div></div>\n<div id=\"ters\">\n";
  for (size_t first = 0; first < reverse.entries.size(); first += kChunkRows) {
    const size_t end = std::min(first + kChunkRows, reverse.entries.size());
    page += "<div class=\"c\" style=\"contain-intrinsic-size:auto ";
    page += std::to_string(static_cast<int64_t>(end - first) * kRowPixels);
    page += "px\"><table>";
    for (size_t k = first; k < end; ++k) {
      // The tab and the line break show as nothing; the page's script reads
      // a chunk's words from its text by them.
      page += "<tr><td>";
      AppendXmlEscaped(page, reverse.entries[k].word);
      page += "\t<td>";
      page += std::to_string(reverse.entries[k].count);
      page += '\n';
    }
    page += "</table></div>\n";
    FlushIfFull(page, out);
  }
  page += "</div>\n<script>\nvar FOLDS = [";
  bool first = true;
  for (const SearchFold& f : SearchFolds(alphabet, reverse.index_program)) {
    if (!first) page += ',';
    first = false;
    page += std::to_string(f.from);
    page += ',';
    page += std::to_string(f.to);
  }
  page += "];\n";
  page += kScript;
  page += "</script>\n</body>\n</html>\n";
  out.Write(page.data(), page.size());
  return {};
}

}  // namespace kavinta
