/*
 * Reads a glossary file into entries keyed by folded heads, looks meanings up, and lists the index
 * heads with no meaning along with the glossary heads the index no longer has. Parse keeps the
 * converted file text inside the glossary and stores heads and meanings as views into it. Those
 * views, and the ones MeaningOf returns, are valid as long as the glossary lives. Fold puts heads
 * through the same conversion and filing table on reading and on lookup, which is why a head
 * matches whether folded or as written.
 */
#include "formats/glossary.h"

#include <algorithm>

#include "words/text_encoding.h"

namespace kavinta {
namespace {

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  return quoted.append(text).append("\"");
}

}  // namespace

Glossary::Glossary(const Alphabet& alphabet) : characters_(alphabet.characters()) {
  const uint8_t* classes = alphabet.coding(true).classes[1];
  // classes[1] of the coding for true gives, for each character byte, the byte it is filed under,
  // and 0 for a character that is dropped.
  std::copy(classes, classes + 256, filed_under_.begin());
}

void Glossary::Fold(std::string_view utf8, std::string& key) const {
  // Leaves room for the whole input plus what Finish may add; the key is cut down to the bytes
  // kept at the end.
  key.resize(utf8.size() + Utf8Reader::kMaxFinishSize);
  auto* out = reinterpret_cast<uint8_t*>(key.data());
  Utf8Reader reader(0, &characters_);
  size_t n = reader.Convert(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), out);
  n += reader.Finish(out + n);
  size_t kept = 0;
  for (size_t k = 0; k < n; ++k) {
    const uint8_t filed = filed_under_[out[k]];
    // Compacts in place: kept never passes k, so each byte is overwritten only after it has been
    // read.
    if (filed != 0) out[kept++] = filed;
  }
  key.resize(kept);
}

std::unique_ptr<Glossary> Glossary::Parse(std::string_view file, const Alphabet& alphabet,
                                          std::string& error) {
  std::unique_ptr<Glossary> glossary(new Glossary(alphabet));
  // The text is stored before any view is taken and is not changed afterwards, because every Entry
  // points into it.
  glossary->text_ = FileTextAsUtf8(file);
  std::string_view rest = glossary->text_;
  std::string key;
  // number counts blank and comment lines too, so an error names the line as the file has it.
  for (size_t number = 1; !rest.empty(); ++number) {
    const std::string_view line = TakeLine(rest);
    if (TrimmedBlanks(line).empty() || TrimmedBlanks(line).starts_with('#')) continue;
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      error = LineFault(number, "madde başından sonra bir sekme ve anlamı yazılmalı");
      return nullptr;
    }
    const Entry entry{TrimmedBlanks(line.substr(0, tab)), TrimmedBlanks(line.substr(tab + 1)),
                      number};
    if (entry.head.empty()) {
      error = LineFault(number, "sekmeden önce madde başı yazılmalı");
      return nullptr;
    }
    if (entry.meaning.empty()) {
      error = LineFault(number, Quoted(entry.head) + " maddesinin anlamı boş");
      return nullptr;
    }
    glossary->Fold(entry.head, key);
    if (key.empty()) {
      error = LineFault(number, Quoted(entry.head) + " madde başında alfabenin harfi yok");
      return nullptr;
    }
    // emplace refuses a key already present, so a head that folds like an earlier one, such as
    // "İstanbul" after "istanbul", is reported with the first one's line, and with its spelling
    // when that differs.
    const auto [at, added] = glossary->by_key_.emplace(key, glossary->entries_.size());
    if (!added) {
      const Entry& first = glossary->entries_[at->second];
      error =
          LineFault(number, Quoted(entry.head) + " madde başı " + std::to_string(first.line) +
                                ". satırda da var" +
                                (first.head == entry.head ? "" : " (" + Quoted(first.head) + ")"));
      return nullptr;
    }
    glossary->entries_.push_back(entry);
  }
  error.clear();
  return glossary;
}

std::string_view Glossary::MeaningOf(std::string_view head) const {
  std::string key;
  Fold(head, key);
  const auto at = by_key_.find(key);
  return at == by_key_.end() ? std::string_view() : entries_[at->second].meaning;
}

std::string Glossary::MissingMeanings(const IndexText& index) const {
  std::string out;
  std::vector<bool> used(entries_.size(), false);
  std::string key;
  for (const IndexHead& head : index.heads) {
    Fold(head.text, key);
    if (key.empty()) continue;  // a record without a word: nothing to explain
    const auto at = by_key_.find(key);
    if (at != by_key_.end()) {
      used[at->second] = true;
    } else {
      out.append(head.text).append("\t\r\n");
    }
  }
  // When every entry was used, the result is only the missing heads, and empty if there are none.
  if (std::find(used.begin(), used.end(), false) == used.end()) return out;
  out += "\r\nDizinde artık olmayan madde başları:\r\n";
  for (size_t k = 0; k < entries_.size(); ++k) {
    if (used[k]) continue;
    out.append(entries_[k].head).append("\t").append(entries_[k].meaning).append("\r\n");
  }
  return out;
}

}  // namespace kavinta
