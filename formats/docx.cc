#include "formats/docx.h"

#include "formats/zip_writer.h"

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
    "</Types>";

constexpr std::string_view kPackageRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "</Relationships>";

constexpr std::string_view kDocumentRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

constexpr std::string_view kMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The styles: a Turkish default (Times New Roman holds the transcription
// letters), then one paragraph style for each kind of line.
std::string Styles() {
  std::string s = "<w:styles xmlns:w=\"";
  s += kMain;
  s += "\"><w:docDefaults><w:rPrDefault><w:rPr>"
       "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
       "w:cs=\"Times New Roman\"/><w:sz w:val=\"20\"/><w:lang w:val=\"tr-TR\"/>"
       "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"0\" "
       "w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
       "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
       "<w:name w:val=\"Normal\"/><w:qFormat/></w:style>";
  struct Named {
    const char* id;
    const char* name;
    const char* paragraph;  // pPr children
    const char* run;        // rPr children
  };
  const Named styles[] = {
      {"Baslik", "Başlık", "<w:keepNext/><w:spacing w:after=\"240\"/>",
       "<w:b/><w:sz w:val=\"32\"/>"},
      {"HarfBasligi", "Harf Başlığı", "<w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/>",
       "<w:b/><w:sz w:val=\"28\"/>"},
      {"DizinBasi", "Dizin Başı", "<w:keepNext/><w:spacing w:before=\"60\"/>", "<w:b/>"},
      {"DizinAlt", "Dizin Alt", "<w:ind w:left=\"284\" w:hanging=\"142\"/>", ""},
      {"DizinMetni", "Dizin Metni", "", ""},
  };
  for (const Named& n : styles) {
    s += "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"";
    s += n.id;
    s += "\"><w:name w:val=\"";
    s += n.name;
    s += "\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr>";
    s += n.paragraph;
    s += "</w:pPr><w:rPr>";
    s += n.run;
    s += "</w:rPr></w:style>";
  }
  s += "</w:styles>";
  return s;
}

std::string_view StyleId(DocxDocument::Style style) {
  switch (style) {
    case DocxDocument::Style::kTitle:
      return "Baslik";
    case DocxDocument::Style::kLetterHeading:
      return "HarfBasligi";
    case DocxDocument::Style::kHead:
      return "DizinBasi";
    case DocxDocument::Style::kSubEntry:
      return "DizinAlt";
    case DocxDocument::Style::kText:
      break;
  }
  return "DizinMetni";
}

}  // namespace

std::string XmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // XML 1.0 allows no control character but tab, line feed and
        // carriage return.
        if (static_cast<uint8_t>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
    }
  }
  return out;
}

void DocxDocument::BeginParagraph(Style style) {
  EndParagraph();
  body_ += "<w:p><w:pPr><w:pStyle w:val=\"";
  body_ += StyleId(style);
  body_ += "\"/></w:pPr>";
  open_ = true;
}

void DocxDocument::Run(std::string_view utf8, bool bold) {
  body_ += bold ? "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">"
                : "<w:r><w:t xml:space=\"preserve\">";
  body_ += XmlEscaped(utf8);
  body_ += "</w:t></w:r>";
}

void DocxDocument::EndParagraph() {
  if (open_) body_ += "</w:p>";
  open_ = false;
}

bool DocxDocument::WriteTo(OutputFile& out) {
  EndParagraph();
  ZipWriter zip(out);
  zip.BeginEntry("[Content_Types].xml");
  zip.Write(kXmlDeclaration);
  zip.Write(kContentTypes);
  zip.BeginEntry("_rels/.rels");
  zip.Write(kXmlDeclaration);
  zip.Write(kPackageRelationships);
  zip.BeginEntry("word/_rels/document.xml.rels");
  zip.Write(kXmlDeclaration);
  zip.Write(kDocumentRelationships);
  zip.BeginEntry("word/styles.xml");
  zip.Write(kXmlDeclaration);
  zip.Write(Styles());
  zip.BeginEntry("word/document.xml");
  zip.Write(kXmlDeclaration);
  zip.Write("<w:document xmlns:w=\"");
  zip.Write(kMain);
  zip.Write("\"><w:body>");
  zip.Write(body_);
  // An A4 page; an index in two columns.
  std::string section =
      "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" "
      "w:right=\"1417\" w:bottom=\"1417\" w:left=\"1417\" w:header=\"708\" w:footer=\"708\" "
      "w:gutter=\"0\"/><w:cols w:num=\"";
  section += std::to_string(columns_);
  section += "\" w:space=\"567\"/></w:sectPr></w:body></w:document>";
  zip.Write(section);
  return zip.Finish();
}

}  // namespace kavinta
