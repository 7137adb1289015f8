// The index and the frequency list as Word documents (documents.h), made
// from their text files as read back (text_files.h).
#include <string>

#include "formats/concordance.h"
#include "formats/concordance_text.h"
#include "formats/documents.h"
#include "formats/docx.h"
#include "formats/glossary.h"

namespace kavinta {
namespace {

using Style = DocxDocument::Style;

/// A sub-entry's line: its form, a space, its locations.
std::string SubEntryLine(const IndexForm& form, bool tilde_forms) {
  std::string line = tilde_forms ? TildeForm(form.shown) : std::string(form.shown);
  return line.append(" ").append(CompactedLocations(form.locations));
}

/// The heads, each under the heading of its letter (one heading for each
/// letter), with their meanings where `glossary` (or null) gives one, and
/// their sub-entries.
void WriteHeads(const IndexText& index, bool tilde_forms, const Glossary* glossary,
                DocxDocument& doc) {
  int32_t heading = -1;  // the letter of the last heading
  std::string line;
  for (const IndexHead& head : index.heads) {
    if (head.letter >= 0 && head.letter != heading &&
        static_cast<size_t>(head.letter) < index.letters.size()) {
      heading = head.letter;
      doc.Paragraph(Style::kLetterHeading, index.letters[heading]);
    }
    doc.BeginParagraph(Style::kHead);
    doc.Run(head.text);
    if (head.count >= 0) doc.Run(" (" + std::to_string(head.count) + ")");
    if (glossary != nullptr) {
      const std::string_view meaning = glossary->MeaningOf(head.text);
      if (!meaning.empty()) doc.Paragraph(Style::kMeaning, meaning);
    }
    for (int32_t k = 0; k < head.form_count; ++k) {
      const size_t at = static_cast<size_t>(head.first_form) + static_cast<size_t>(k);
      if (at < index.forms.size()) {
        doc.Paragraph(Style::kSubEntry, SubEntryLine(index.forms[at], tilde_forms));
      }
    }
  }
}

/// The totals, one a line ("Toplam kelime: 12"), after an empty line.
void WriteTotals(const std::vector<TotalLine>& totals, DocxDocument& doc) {
  if (totals.empty()) return;
  doc.Paragraph(Style::kText, "");
  for (const TotalLine& total : totals) {
    std::string line(total.label);
    line += ": ";
    line += total.number;
    doc.Paragraph(Style::kText, line);
  }
}

/// The concordance's table: a row across it for each head and each form,
/// then a row for each of the form's lines. Each row goes into the document
/// as it comes.
class ConcordanceTable final : public Concordance::Visitor {
 public:
  ConcordanceTable(const CharacterBytes& characters, bool tilde_forms, DocxDocument& doc)
      : characters_(characters), tilde_forms_(tilde_forms), doc_(doc) {}

  void Head(std::string_view head) override {
    doc_.TableSpanRow(Style::kContextHead, Utf8(head, 0));
  }
  void Form(std::string_view form) override {
    const std::string& shown = Utf8(form, 0);
    doc_.TableSpanRow(Style::kContextForm, tilde_forms_ ? TildeForm(shown) : shown);
  }
  void Line(const ConcordanceLine& line) override {
    const size_t width = kConcordanceContext;
    const std::string_view cells[] = {Utf8(line.location, 0),
                                      Utf8(ContextBefore(line.before, width), 1),
                                      Utf8(line.word, 2), Utf8(ContextAfter(line.after, width), 3)};
    doc_.TableRow(cells);
  }

 private:
  /// `bytes` as UTF-8, in the k-th of the buffers kept for a row's cells.
  const std::string& Utf8(std::string_view bytes, size_t k) {
    cells_[k].clear();
    AppendProgramText(bytes, characters_, cells_[k]);
    return cells_[k];
  }

  const CharacterBytes& characters_;
  const bool tilde_forms_;
  DocxDocument& doc_;
  std::string cells_[4];
};

/// The concordance from a page of its own, under its heading: a table of
/// the location, the text before the word (aligned right, so that the
/// words stand in a column), the word in bold and the text after it.
/// Empty, or what went wrong.
std::string WriteConcordance(const Concordance& concordance, bool tilde_forms, DocxDocument& doc) {
  doc.Paragraph(Style::kLetterHeading, "Bağlam", true);
  // 2 cm, 6 cm, 3 cm and 5 cm: the page's width within its margins.
  const DocxDocument::Column columns[] = {{"Yer", 1134, Style::kContext, false},
                                          {"Önce", 3402, Style::kContext, true},
                                          {"Kelime", 1701, Style::kContextWord, false},
                                          {"Sonra", 2835, Style::kContext, false}};
  doc.BeginTable(columns);
  ConcordanceTable table(concordance.characters(), tilde_forms, doc);
  const bool whole = concordance.Walk(table);
  doc.EndTable();
  return whole ? std::string() : std::string("bellek yetmedi");
}

/// Finishes the document: empty, or what went wrong, the concordance's
/// failure first.
std::string Finish(DocxDocument& doc, const std::string& concordance_error) {
  std::string error = doc.Finish();
  return concordance_error.empty() ? error : concordance_error;
}

}  // namespace

std::string WriteIndexDocx(const IndexText& index, const DocumentInfo& info, OutputFile& out) {
  DocxDocument doc(out, info.title, info.glossary != nullptr, info.concordance != nullptr);
  doc.Paragraph(Style::kTitle, info.title);
  doc.Paragraph(Style::kText, index.alphabet_line);
  // The index in two columns, as books print it, on the title's page.
  doc.NewSection(2);
  WriteHeads(index, info.tilde_forms, info.glossary, doc);
  // The problem words, for the editor rather than the book, from a page of
  // their own; the totals after them, or after the index.
  doc.NewSection(1);
  if (!index.problems.empty()) {
    doc.Paragraph(Style::kLetterHeading, "Sorunlu kelimeler", true);
    for (std::string_view problem : index.problems) doc.Paragraph(Style::kText, problem);
  }
  WriteTotals(index.totals, doc);
  std::string concordance_error;
  if (info.concordance != nullptr) {
    concordance_error = WriteConcordance(*info.concordance, info.tilde_forms, doc);
  }
  return Finish(doc, concordance_error);
}

std::string WriteListDocx(const ListText& list, const DocumentInfo& info, OutputFile& out) {
  DocxDocument doc(out, info.title, false, info.concordance != nullptr);
  doc.Paragraph(Style::kTitle, info.title);
  doc.BeginTable("Kelime", "Sayı");
  for (const ListEntry& entry : list.entries) {
    doc.TableRow(entry.word, std::to_string(entry.count));
  }
  doc.EndTable();
  WriteTotals(list.totals, doc);
  std::string concordance_error;
  if (info.concordance != nullptr) {
    concordance_error = WriteConcordance(*info.concordance, false, doc);
  }
  return Finish(doc, concordance_error);
}

}  // namespace kavinta
