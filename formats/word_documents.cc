// The index and the frequency list as Word documents (documents.h), made
// from their text files as read back (text_files.h).
#include <string>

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

}  // namespace

std::string WriteIndexDocx(const IndexText& index, const DocumentInfo& info, OutputFile& out) {
  DocxDocument doc(out, info.title, info.glossary != nullptr);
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
  return doc.Finish();
}

std::string WriteListDocx(const ListText& list, const DocumentInfo& info, OutputFile& out) {
  DocxDocument doc(out, info.title);
  doc.Paragraph(Style::kTitle, info.title);
  doc.BeginTable("Kelime", "Sayı");
  for (const ListEntry& entry : list.entries) {
    doc.TableRow(entry.word, std::to_string(entry.count));
  }
  doc.EndTable();
  WriteTotals(list.totals, doc);
  return doc.Finish();
}

}  // namespace kavinta
