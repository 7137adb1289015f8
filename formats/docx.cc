#include "formats/docx.h"

namespace kavinta {
namespace {

constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

constexpr std::string_view kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/word/settings.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
    "</Types>";

constexpr std::string_view kPackageRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
    "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/extended-properties\" Target=\"docProps/app.xml\"/>"
    "</Relationships>";

constexpr std::string_view kDocumentRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/styles\" Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/settings\" Target=\"settings.xml\"/>"
    "</Relationships>";

// The program that made the document, as Word's file properties show it.
constexpr std::string_view kApplicationProperties =
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "extended-properties\"><Application>Kavinta</Application></Properties>";

constexpr std::string_view kMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Settings as Word 2013 and later write them (compatibility mode 15, so
// that Word opens the document in its own layout, not as an older one's),
// with Turkish number punctuation.
constexpr std::string_view kSettingsBody =
    "<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"708\"/>"
    "<w:characterSpacingControl w:val=\"doNotCompress\"/><w:compat>"
    "<w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/"
    "word\" w:val=\"15\"/></w:compat><w:decimalSymbol w:val=\",\"/>"
    "<w:listSeparator w:val=\";\"/>";

// The styles Word expects of every document besides the paragraph styles:
// the default character style and the default table style.
constexpr std::string_view kDefaultStyles =
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
    "<w:name w:val=\"Normal\"/><w:qFormat/></w:style>"
    "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
    "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/>"
    "<w:unhideWhenUsed/></w:style>"
    "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\">"
    "<w:name w:val=\"Normal Table\"/><w:uiPriority w:val=\"99\"/><w:semiHidden/>"
    "<w:unhideWhenUsed/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar>"
    "<w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
    "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/>"
    "</w:tblCellMar></w:tblPr></w:style>";

// A table's columns, in twentieths of a point: 10 cm for the word, 3 cm
// for its number.
constexpr int kLeftColumn = 5669;
constexpr int kRightColumn = 1701;
constexpr std::string_view kBorder = "w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"";

/// A paragraph style as styles.xml declares it.
struct NamedStyle {
  DocxDocument::Style style;
  std::string_view id;
  std::string_view name;
  std::string_view next;       // the style of the paragraph Enter makes after one
  std::string_view paragraph;  // pPr children
  std::string_view run;        // rPr children
  /// Declared only in a document with meanings, or with a concordance.
  enum class Only { kAlways, kWithMeanings, kWithConcordance } only = Only::kAlways;
};

// The outline levels make the title and the letters the headings of Word's
// navigation pane.
constexpr NamedStyle kStyles[] = {
    {DocxDocument::Style::kTitle, "Baslik", "Başlık", "DizinMetni",
     "<w:keepNext/><w:spacing w:after=\"240\"/><w:outlineLvl w:val=\"0\"/>",
     "<w:b/><w:sz w:val=\"32\"/>"},
    {DocxDocument::Style::kLetterHeading, "HarfBasligi", "Harf Başlığı", "DizinBasi",
     "<w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"1\"/>",
     "<w:b/><w:sz w:val=\"28\"/>"},
    {DocxDocument::Style::kHead, "DizinBasi", "Dizin Başı", "DizinAlt",
     "<w:keepNext/><w:spacing w:before=\"60\"/>", "<w:b/>"},
    {DocxDocument::Style::kSubEntry, "DizinAlt", "Dizin Alt", "DizinAlt",
     "<w:ind w:left=\"284\" w:hanging=\"142\"/>", ""},
    // In line with the sub-entries' first lines, its own lines too, kept
    // on the page of the first of them.
    {DocxDocument::Style::kMeaning, "DizinAnlam", "Dizin Anlam", "DizinAlt",
     "<w:keepNext/><w:ind w:left=\"142\"/>", "<w:i/>", NamedStyle::Only::kWithMeanings},
    {DocxDocument::Style::kText, "DizinMetni", "Dizin Metni", "DizinMetni", "", ""},
    {DocxDocument::Style::kTableHeading, "TabloBasligi", "Tablo Başlığı", "DizinMetni",
     "<w:keepNext/>", "<w:b/>"},
    // The concordance's lines a little smaller than the index, so that the
    // text around a word fits its cell; a head or a form kept on the page
    // of its first line.
    {DocxDocument::Style::kContext, "Baglam", "Bağlam", "Baglam", "", "<w:sz w:val=\"18\"/>",
     NamedStyle::Only::kWithConcordance},
    {DocxDocument::Style::kContextWord, "BaglamKelimesi", "Bağlam Kelimesi", "Baglam", "",
     "<w:b/><w:sz w:val=\"18\"/>", NamedStyle::Only::kWithConcordance},
    {DocxDocument::Style::kContextHead, "BaglamBasi", "Bağlam Başı", "BaglamBicimi",
     "<w:keepNext/><w:spacing w:before=\"120\"/>", "<w:b/><w:sz w:val=\"22\"/>",
     NamedStyle::Only::kWithConcordance},
    {DocxDocument::Style::kContextForm, "BaglamBicimi", "Bağlam Biçimi", "Baglam",
     "<w:keepNext/><w:spacing w:before=\"60\"/>", "<w:b/>", NamedStyle::Only::kWithConcordance},
};

// The styles: a Turkish default (Times New Roman holds the transcription
// letters), then one paragraph style for each kind of line.
std::string Styles(bool with_meanings, bool with_concordance) {
  std::string s = "<w:styles xmlns:w=\"";
  s += kMain;
  s += "\"><w:docDefaults><w:rPrDefault><w:rPr>"
       "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
       "w:cs=\"Times New Roman\"/><w:sz w:val=\"20\"/><w:lang w:val=\"tr-TR\"/>"
       "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"0\" "
       "w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>";
  s += kDefaultStyles;
  for (const NamedStyle& n : kStyles) {
    if (n.only == NamedStyle::Only::kWithMeanings && !with_meanings) continue;
    if (n.only == NamedStyle::Only::kWithConcordance && !with_concordance) continue;
    s += "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"";
    s += n.id;
    s += "\"><w:name w:val=\"";
    s += n.name;
    s += "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"";
    s += n.next;
    s += "\"/><w:qFormat/><w:pPr>";
    s += n.paragraph;
    s += "</w:pPr><w:rPr>";
    s += n.run;
    s += "</w:rPr></w:style>";
  }
  s += "</w:styles>";
  return s;
}

std::string_view StyleId(DocxDocument::Style style) {
  for (const NamedStyle& n : kStyles) {
    if (n.style == style) return n.id;
  }
  return "DizinMetni";
}

std::string CoreProperties(std::string_view title) {
  std::string s =
      "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
      "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>";
  AppendXmlEscaped(s, title);
  s += "</dc:title><dc:language>tr-TR</dc:language></cp:coreProperties>";
  return s;
}

/// A section's properties: it begins on the page of the one before it, an
/// A4 page, its columns.
std::string SectionProperties(int columns) {
  std::string s = "<w:sectPr><w:type w:val=\"continuous\"/>";
  s += "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1417\" "
       "w:bottom=\"1417\" w:left=\"1417\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>"
       "<w:cols w:num=\"";
  s += std::to_string(columns);
  s += "\" w:space=\"567\"/></w:sectPr>";
  return s;
}

/// The length of the valid UTF-8 character p[0..n) begins with, a
/// character XML allows (not U+FFFE or U+FFFF); 0 when there is none.
size_t XmlCharacterLength(const uint8_t* p, size_t n) {
  const uint8_t lead = p[0];
  size_t length;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (n < length || p[1] < low || p[1] > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (p[k] < 0x80 || p[k] > 0xBF) return 0;
  }
  if (lead == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;  // U+FFFE, U+FFFF
  return length;
}

}  // namespace

void AppendXmlEscaped(std::string& out, std::string_view text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  size_t plain = 0;  // the start of the bytes that go as they are
  for (size_t k = 0; k < n;) {
    const uint8_t c = p[k];
    const bool as_is = (c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '"') ||
                       c == '\t' || c == '\n' || c == '\r';
    if (as_is) {
      ++k;
      continue;
    }
    size_t length = 1;
    std::string_view replacement;
    if (c >= 0x80) {
      length = XmlCharacterLength(p + k, n - k);
      if (length != 0) {
        k += length;
        continue;
      }
      length = 1;
      replacement = "\xEF\xBF\xBD";  // U+FFFD
    } else if (c == '&') {
      replacement = "&amp;";
    } else if (c == '<') {
      replacement = "&lt;";
    } else if (c == '>') {
      replacement = "&gt;";
    } else if (c == '"') {
      replacement = "&quot;";
    }  // else a control character XML 1.0 does not allow: left out
    out.append(text.data() + plain, k - plain);
    out += replacement;
    k += length;
    plain = k;
  }
  out.append(text.data() + plain, n - plain);
}

DocxDocument::DocxDocument(OutputFile& out, std::string_view title, bool with_meanings,
                           bool with_concordance)
    : zip_(out) {
  const auto part = [this](std::string_view name, std::string_view xml) {
    zip_.BeginEntry(name);
    zip_.Write(kXmlDeclaration);
    zip_.Write(xml);
  };
  part("[Content_Types].xml", kContentTypes);
  part("_rels/.rels", kPackageRelationships);
  part("docProps/core.xml", CoreProperties(title));
  part("docProps/app.xml", kApplicationProperties);
  part("word/_rels/document.xml.rels", kDocumentRelationships);
  part("word/styles.xml", Styles(with_meanings, with_concordance));
  std::string settings = "<w:settings xmlns:w=\"";
  settings += kMain;
  settings += "\">";
  settings += kSettingsBody;
  settings += "</w:settings>";
  part("word/settings.xml", settings);
  // The body last: it streams through the deflater as it is made.
  std::string body = "<w:document xmlns:w=\"";
  body += kMain;
  body += "\"><w:body>";
  part("word/document.xml", body);
}

void DocxDocument::BeginBlock() {
  EndTable();
  if (ended_section_.empty()) {
    EndParagraph();
  } else if (paragraph_open_) {
    EndParagraph(ended_section_);
  } else {
    // After a table: a paragraph of its own carries the section's end.
    zip_.Write("<w:p><w:pPr>");
    zip_.Write(ended_section_);
    zip_.Write("</w:pPr></w:p>");
  }
  ended_section_.clear();
  section_empty_ = false;
}

void DocxDocument::BeginParagraph(Style style, bool new_page) {
  BeginBlock();
  properties_ = "<w:pStyle w:val=\"";
  properties_ += StyleId(style);
  properties_ += new_page ? "\"/><w:pageBreakBefore/>" : "\"/>";
  runs_.clear();
  paragraph_open_ = true;
  ends_in_table_ = false;
}

void DocxDocument::Run(std::string_view utf8) {
  if (utf8.empty()) return;
  runs_ += "<w:r><w:t xml:space=\"preserve\">";
  AppendXmlEscaped(runs_, utf8);
  runs_ += "</w:t></w:r>";
}

void DocxDocument::EndParagraph(std::string_view section) {
  if (!paragraph_open_) return;
  paragraph_open_ = false;
  zip_.Write("<w:p><w:pPr>");
  zip_.Write(properties_);
  zip_.Write(section);
  zip_.Write("</w:pPr>");
  zip_.Write(runs_);
  zip_.Write("</w:p>");
}

void DocxDocument::NewSection(int columns) {
  EndTable();
  // The end goes into the section's last paragraph once the next section
  // has something in it; a document whose last section stays empty ends
  // with the section before it instead.
  if (!section_empty_) ended_section_ = SectionProperties(columns_);
  columns_ = columns;
  section_empty_ = true;
}

void DocxDocument::TableCell(Style style, std::string_view utf8, int width, bool right, int span) {
  zip_.Write("<w:tc><w:tcPr><w:tcW w:w=\"");
  zip_.Write(std::to_string(width));
  zip_.Write("\" w:type=\"dxa\"/>");
  if (span > 1) {
    zip_.Write("<w:gridSpan w:val=\"");
    zip_.Write(std::to_string(span));
    zip_.Write("\"/>");
  }
  if (style == Style::kTableHeading) {
    zip_.Write("<w:tcBorders><w:bottom ");
    zip_.Write(kBorder);
    zip_.Write("/></w:tcBorders>");
  }
  zip_.Write("</w:tcPr><w:p><w:pPr><w:pStyle w:val=\"");
  zip_.Write(StyleId(style));
  zip_.Write(right ? "\"/><w:jc w:val=\"right\"/></w:pPr>" : "\"/></w:pPr>");
  runs_.clear();
  Run(utf8);
  zip_.Write(runs_);
  zip_.Write("</w:p></w:tc>");
}

void DocxDocument::BeginTable(std::string_view left_heading, std::string_view right_heading) {
  const Column columns[] = {{left_heading, kLeftColumn, Style::kText, false},
                            {right_heading, kRightColumn, Style::kText, true}};
  BeginTable(columns);
}

void DocxDocument::BeginTable(std::span<const Column> columns) {
  BeginBlock();
  columns_of_table_.assign(columns.begin(), columns.end());
  int width = 0;
  for (const Column& column : columns) width += column.width;
  zip_.Write("<w:tbl><w:tblPr><w:tblW w:w=\"");
  zip_.Write(std::to_string(width));
  zip_.Write("\" w:type=\"dxa\"/><w:tblBorders><w:top ");
  zip_.Write(kBorder);
  zip_.Write("/><w:bottom ");
  zip_.Write(kBorder);
  // A fixed layout: Word need not measure every row of a long list.
  zip_.Write("/></w:tblBorders><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>");
  for (const Column& column : columns) {
    zip_.Write("<w:gridCol w:w=\"");
    zip_.Write(std::to_string(column.width));
    zip_.Write("\"/>");
  }
  zip_.Write("</w:tblGrid><w:tr><w:trPr><w:tblHeader/></w:trPr>");
  for (const Column& column : columns) {
    TableCell(Style::kTableHeading, column.heading, column.width, column.right);
  }
  zip_.Write("</w:tr>");
  table_open_ = true;
}

void DocxDocument::TableRow(std::string_view left, std::string_view right) {
  const std::string_view cells[] = {left, right};
  TableRow(cells);
}

void DocxDocument::TableRow(std::span<const std::string_view> cells) {
  zip_.Write("<w:tr>");
  for (size_t k = 0; k < columns_of_table_.size(); ++k) {
    const Column& column = columns_of_table_[k];
    TableCell(column.style, k < cells.size() ? cells[k] : std::string_view(), column.width,
              column.right);
  }
  zip_.Write("</w:tr>");
}

void DocxDocument::TableSpanRow(Style style, std::string_view utf8) {
  int width = 0;
  for (const Column& column : columns_of_table_) width += column.width;
  zip_.Write("<w:tr>");
  TableCell(style, utf8, width, false, static_cast<int>(columns_of_table_.size()));
  zip_.Write("</w:tr>");
}

void DocxDocument::EndTable() {
  if (!table_open_) return;
  table_open_ = false;
  zip_.Write("</w:tbl>");
  ends_in_table_ = true;
}

std::string DocxDocument::Finish() {
  EndParagraph();
  EndTable();
  // Word ends a body with a paragraph, never with a table.
  if (ends_in_table_) zip_.Write("<w:p/>");
  zip_.Write(ended_section_.empty() ? SectionProperties(columns_) : ended_section_);
  zip_.Write("</w:body></w:document>");
  zip_.Finish();
  return zip_.error();
}

}  // namespace kavinta
