/*
 * Turns the argument list into a CommandLine and writes the help and version texts.
 * ParseCommandLine walks the arguments once, left to right: plain arguments become files, long and
 * short options share one value parser, and help, version or the first usage error end the walk at
 * once. Checks over the whole file list run only after the walk. HelpText reads the same Program
 * description, so own switches and location-dependent options show under the conditions the parser
 * accepts them.
 */
#include "run/command_line.h"

#include <algorithm>
#include <charconv>
#include <string>

#ifndef KAVINTA_VERSION
// A build that defines no version reports 0 in VersionText.
#define KAVINTA_VERSION "0"
#endif

namespace kavinta {
namespace {

// Only the action and message are set: whatever was parsed before the error is dropped, so a usage
// error carries no files or options.
CommandLine UsageError(std::string message) {
  CommandLine c;
  c.action = CommandLine::Action::kUsageError;
  c.error = std::move(message);
  return c;
}

}  // namespace

CommandLine ParseCommandLine(const Program& program, std::span<const std::string> args) {
  CommandLine c;
  // No arguments at all keeps the default interactive action; any argument, even a lone file,
  // selects kRun.
  if (args.empty()) return c;
  c.action = CommandLine::Action::kRun;
  // The options that take a value; `given` is the argument as typed, for
  // the message.
  auto take_value = [&c](char option, const std::string& value, const std::string& given) {
    // Each branch returns an empty string on success and the message otherwise; the caller turns a
    // non-empty one into a usage error.
    if (option == 'o') {
      if (value.empty()) return given + " seçeneği bir klasör adı ister";
      c.output_folder = value;
      return std::string();
    }
    if (option == 'n') {
      if (value.empty()) return given + " seçeneği bir ad ister";
      c.input_name = value;
      return std::string();
    }
    if (option == 'a') {
      if (value.empty()) return given + " seçeneği bir alfabe dosyası (ya da -) ister";
      c.choices.alphabet = value;
      return std::string();
    }
    if (option == 's' || option == 'g') {
      if (value.empty()) return given + " seçeneği bir dosya adı ister";
      (option == 's' ? c.choices.stop_list : c.choices.glossary) = value;
      return std::string();
    }
    if (option == 'm') {
      if (value.empty()) return given + " seçeneği bir ad ister";
      c.merge_name = value;
      return std::string();
    }
    if (option == 'f') {
      uint32_t formats = 0;
      std::string error;
      // ParseFormats supplies its own error text, prefixed here with the argument as typed.
      if (!ParseFormats(value, formats, error)) return given + ": " + error;
      c.choices.formats = formats;
      return std::string();
    }
    if (option == 'r') {
      // Each keyword has an English form and Turkish forms with and without the dotless ı, so both
      // 'sıklık' and 'siklik' set by_count.
      if (value == "count" || value == "sıklık" || value == "siklik") {
        c.choices.by_count = true;
      } else if (value == "alphabet" || value == "alfabe") {
        c.choices.by_count = false;
      } else {
        return given + " seçeneği count (sıklık) ya da alphabet (alfabe) ister";
      }
      return std::string();
    }
    if (option == 'l') {
      if (value == "number" || value == "sayı" || value == "sayi") {
        c.choices.locations_by_number = true;
      } else if (value == "text" || value == "metin") {
        c.choices.locations_by_number = false;
      } else {
        return given + " seçeneği number (sayı) ya da text (metin) ister";
      }
      return std::string();
    }
    // Any option not handled above is the thread count; from_chars must consume the whole value,
    // so '2x', ' 2', '+2' and an empty value are refused, as is 0.
    int threads = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), threads);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
        threads < 1) {
      return given + " seçeneği 1 ya da daha büyük bir sayı ister";
    }
    c.threads = threads;
    return std::string();
  };
  // After '--' every argument is a file, so a file whose name starts with '-' can still be given.
  bool options_ended = false;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& a = args[k];
    // Empty arguments, those without a leading '-', and '-' itself (standard input) are files.
    if (options_ended || a.empty() || a[0] != '-' || a == "-") {
      c.files.push_back(a);
      continue;
    }
    if (a == "--") {
      options_ended = true;
      continue;
    }
    if (a[1] == '-') {
      // A long option, its value after "=" or in the next argument.
      const size_t equals = a.find('=');
      const std::string name =
          a.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const ProgramSwitch* own = nullptr;
      for (const ProgramSwitch& sw : program.switches) {
        if (name == sw.long_name) own = &sw;
      }
      // glossary and location-order exist only for programs with locations, order only for those
      // without; elsewhere the name falls through to the program's switches or counts as unknown.
      const char with_value = name == "output"                                    ? 'o'
                              : name == "threads"                                 ? 'j'
                              : name == "name"                                    ? 'n'
                              : name == "alphabet"                                ? 'a'
                              : name == "format"                                  ? 'f'
                              : name == "stop-list"                               ? 's'
                              : name == "glossary" && program.has_locations       ? 'g'
                              : name == "merge"                                   ? 'm'
                              : name == "location-order" && program.has_locations ? 'l'
                              : name == "order" && !program.has_locations         ? 'r'
                                                                                  : 0;
      if (with_value != 0) {
        std::string value;
        // A value after '=' is taken even when empty; otherwise the next argument is consumed
        // whatever it looks like, so '--output -q' makes '-q' the folder. With neither, the empty
        // value reaches take_value.
        if (equals != std::string::npos) {
          value = a.substr(equals + 1);
        } else if (k + 1 < args.size()) {
          value = args[++k];
        }
        const std::string error = take_value(with_value, value, a);
        if (!error.empty()) return UsageError(error);
      } else if (equals != std::string::npos) {
        return UsageError("bilinmeyen seçenek: " + a);
      } else if (name == "help") {
        c.action = CommandLine::Action::kHelp;
        return c;
      } else if (name == "version") {
        c.action = CommandLine::Action::kVersion;
        return c;
      } else if (name == "quiet") {
        c.quiet = true;
      } else if (name == "as-written") {
        c.choices.as_written = true;
      } else if (name == "concordance") {
        c.choices.concordance = true;
      } else if (name == "reverse") {
        c.choices.reverse = true;
      } else if (own != nullptr) {
        c.options.*(own->sets) = true;
      } else {
        return UsageError("bilinmeyen seçenek: " + a);
      }
      continue;
    }
    // Short options, given one by one or together (-cq, -cj2, -oDIR).
    for (size_t at = 1; at < a.size(); ++at) {
      // Letters of a cluster run left to right; in '-cj2' c is a switch and the rest of the
      // argument, '2', is the value of j.
      const char option = a[at];
      if (option == 'h') {
        c.action = CommandLine::Action::kHelp;
        return c;
      }
      if (option == 'V') {
        c.action = CommandLine::Action::kVersion;
        return c;
      }
      // Only these five take a value in short form: the rest of the argument, or else the next
      // argument whatever it starts with; break ends the cluster, as the value used it up.
      if (option == 'o' || option == 'j' || option == 'n' || option == 'a' || option == 'f') {
        std::string value = a.substr(at + 1);
        if (value.empty() && k + 1 < args.size()) value = args[++k];
        const std::string error = take_value(option, value, a);
        if (!error.empty()) return UsageError(error);
        break;
      }
      const ProgramSwitch* own = nullptr;
      for (const ProgramSwitch& sw : program.switches) {
        if (option == sw.short_name) own = &sw;
      }
      // q is tested before the program's switches, so it always means quiet.
      if (option == 'q') {
        c.quiet = true;
      } else if (own != nullptr) {
        c.options.*(own->sets) = true;
      } else {
        return UsageError("bilinmeyen seçenek: " + a);
      }
    }
  }
  // These checks run after the walk, so the order of arguments doesn't matter to them: '--name X
  // -' and '- --name X' both pass.
  if (c.files.empty()) return UsageError("hiçbir DOSYA verilmedi");
  // Counts the arguments equal to '-'; standard input can be read only once, so a second one is
  // refused.
  const auto standard_inputs = std::count(c.files.begin(), c.files.end(), "-");
  if (standard_inputs > 1) return UsageError("- (standart giriş) yalnızca bir kez verilebilir");
  if (!c.merge_name.empty() && standard_inputs > 0) {
    return UsageError("--merge ile - (standart giriş) verilemez");
  }
  // --name only names the outputs of standard input, so it needs a '-' among the files.
  if (!c.input_name.empty() && standard_inputs == 0) {
    return UsageError("--name yalnızca - (standart giriş) ile kullanılır");
  }
  return c;
}

// Builds usage lines with the program's own switches, the options in two columns, the files
// written, the settings keys and the exit statuses.
std::string HelpText(const Program& p) {
  const std::string cmd(p.command);
  std::string own;
  for (const ProgramSwitch& s : p.switches) own += std::string("[-") + s.short_name + "] ";
  std::string t;
  t += "Kullanım: " + cmd + " " + own +
       "[-a ALFABE] [-f BİÇİM] [-o KLASÖR] [-j N] [-q] [-n AD] DOSYA...";
  t += "\n          " + cmd + " [SEÇENEKLER] --merge AD DOSYA...   (ciltlerin tek dizini)";
  t += "\n          " + cmd + "                  (bağımsız değişkensiz: ekranda sorarak)\n";
  t += std::string(p.purpose) + "\n";
  t += "Her DOSYA (cilt1.txt ya da cilt1) ayrı işlenir; çıkış dosyaları girişin yanına\n"
       "ya da -o ile verilen klasöre, yalnızca tamamlanınca yazılır. DOSYA - ise metin\n"
       "standart girişten okunur.\n\nSeçenekler:\n";
  // The options in two columns: "  -c, --counts" padded to 24 characters.
  auto option = [&t](std::string flags, std::string_view help) {
    size_t width = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so 'BİÇİM' is
    // five wide though it takes eight bytes. Flags pad to 22, putting the help at column 24, where
    // the continuation lines' 24 spaces also end; a flag of 22 or more gets one space.
    for (char ch : flags) width += (static_cast<uint8_t>(ch) & 0xC0) != 0x80 ? 1 : 0;
    t += "  " + flags + std::string(width < 22 ? 22 - width : 1, ' ') + std::string(help) + "\n";
  };
  for (const ProgramSwitch& s : p.switches) {
    option(std::string("-") + s.short_name + ", --" + std::string(s.long_name), s.help);
  }
  option("-a, --alphabet ALFABE", "kelimeleri ALFABE dosyasındaki sırayla dizip yaz;");
  t += std::string(24, ' ') + "- yerleşik alfabe (kavinta.ini'deki alfabe = yerine)\n";
  option("--as-written", "madde başlarını metinde en sık yazıldıkları gibi");
  t += std::string(24, ' ') + "(büyük harf ve işaretleriyle) yaz\n";
  option("-f, --format BİÇİM", "metin dosyalarının yanına docx (Word belgesi) ve/ya da");
  t += std::string(24, ' ') + "html (web sayfası) da yaz: -f docx,html\n";
  option("--stop-list DOSYA", "DOSYA'daki kelimeleri (satırda bir) dizine alma");
  if (p.has_locations) {
    option("--glossary DOSYA", "belgelerde madde başlarının anlamlarını DOSYA'dan");
    t += std::string(24, ' ') + "(baş, sekme, anlam) yaz; eksikler: cilt1Anlam-eksik.txt\n";
  }
  option("--concordance", "her geçişi satırındaki bağlamıyla da yaz (bağlam dizini)");
  option("--reverse", "kelimeleri sonlarından dizip de yaz (ters dizin)");
  if (!p.has_locations) {
    option("--order SIRA", "count: listeyi sıklık sırasıyla, istatistikleriyle de");
    t += std::string(24, ' ') + "yaz; alphabet: yalnız alfabe sırası (varsayılan)\n";
  }
  option("--merge AD", "bütün DOSYA'ları ciltler olarak tek bir dizinde topla:");
  t += std::string(24, ' ') +
       (p.has_locations ? "ADDizin.txt; yerler cilt simgesiyle (II:12a)\n" : "ADDizin.txt\n");
  if (p.has_locations) {
    option("--location-order SIRA", "yerleri number: sayı sırasıyla (2, 10, 1a/3, 12a/4)");
    t += std::string(24, ' ') + "ya da text: metin gibi (varsayılan) diz\n";
  }
  option("-o, --output KLASÖR", "çıkış dosyalarını KLASÖR'e yaz");
  option("-j, --threads N", "en çok N iş parçacığı kullan (1 ya da 2);");
  t += std::string(24, ' ') + "verilmezse makinenin işlemci sayısına göre\n";
  option("-n, --name AD", "standart girişin (-) çıkış dosyalarını AD ile adlandır;");
  t += std::string(24, ' ') + "verilmezse stdin\n";
  option("-q, --quiet", "ilerleme satırını gösterme");
  option("-h, --help", "bu yardımı göster");
  option("-V, --version", "sürümü göster");
  t += "\nYazılan dosyalar (DOSYA cilt1 ise):\n";
  auto file = [&t](const std::string& name, std::string_view help) {
    // Names pad by bytes to 16, so the help starts at column 18 for names of up to 15 bytes.
    t += "  " + name + std::string(name.size() < 16 ? 16 - name.size() : 1, ' ') +
         std::string(help) + "\n";
  };
  for (const OutputSpec& output : p.outputs) {
    // A fixed-name output shows its suffix alone; the others show with the example base name
    // cilt1.
    file(output.fixed_name ? std::string(output.suffix) : "cilt1" + std::string(output.suffix),
         output.help);
  }
  file("cilt1Dizin.docx", "-f docx ile: Word belgesi");
  file("cilt1Dizin.html", "-f html ile: web sayfası");
  if (p.has_locations) file("cilt1Anlam-eksik.txt", "--glossary ile: anlamı olmayan madde başları");
  file("cilt1Bağlam.txt", "--concordance ile: her geçiş satırındaki bağlamıyla");
  file("cilt1Ters.txt", "--reverse ile: ters dizin (-f html ile cilt1Ters.html de)");
  if (!p.has_locations) file("cilt1Sıklık.txt", "--order count ile: sıklık sırası, istatistikler");
  t += "\nAyar dosyası: metnin klasöründeki kavinta.ini (ekranda sorarak çalışırken\n"
       "programın çalıştığı klasördeki); satırları: alfabe = DOSYA, yazım = metindeki,\n"
       "yer sırası = sayı, biçim = docx html, alt madde = ~ (belgelerde alt maddeler\n"
       "madde başı yerine ~ ile), durak = DOSYA, anlam = DOSYA, eser AD = DOSYA...,\n"
       "simge CİLT = II, bağlam = evet, ters = evet, sıra = sıklık. Komut satırı\n"
       "seçenekleri ayar dosyasından önce gelir.\n";
  t += "\nÇıkış durumu:\n"
       "  0  her DOSYA yazıldı\n"
       "  1  bir DOSYA bulunamadı, okunamadı ya da uygun kayıt içermiyor (ötekiler işlenir)\n"
       "  2  kullanım hatası, bozuk ayar ya da alfabe dosyası; hiçbir dosya yazılmadı\n"
       "  3  bir çıkış dosyası yazılamadı (o DOSYA'nın önceki dosyaları olduğu gibi kalır)\n"
       "  130, 143, 129  Ctrl-C, SIGTERM ya da SIGHUP (kapanan uçbirim) ile kesildi;\n"
       "                 yarım dosya kalmaz\n";
  return t;
}

// One line: command, title in parentheses, then the build's version.
std::string VersionText(const Program& p) {
  return std::string(p.command) + " (" + std::string(p.title) + ") " + KAVINTA_VERSION + "\n";
}

}  // namespace kavinta
