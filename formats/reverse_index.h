// The reverse index (--reverse; "ters = evet" in kavinta.ini): the words of
// an index (its heads) or of a frequency list, ordered by their letters
// read from the end, so that words of one ending stand together ("evler",
// "gelenler", "kitaplar" ... "kuşlar"). Written as <base>Ters.txt, each word
// right-aligned so that the endings line up, and as a web page whose search
// box finds the words by their ending.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/documents.h"
#include "formats/text_files.h"
#include "os/file_system.h"
#include "words/alphabet.h"

namespace kavinta {

/// A word of the reverse index and the times it occurs.
struct ReverseEntry {
  std::string_view word;  ///< as the text file shows it (UTF-8)
  int64_t count = 0;
};

/// The words of an index or a list in reverse order.
struct ReverseIndex {
  std::vector<ReverseEntry> entries;
  /// Whose coding ordered the words: the index program's (true) or the
  /// frequency program's; the web page's search folds as that program does.
  bool index_program = false;
};

/// The key a word sorts by in the reverse index, compared as plain bytes:
/// the word's characters from the last to the first, each coded as
/// `program`'s coding in `alphabet` files it (its sort-key code, its
/// place's first letter for a letter of a "/" place); then, where the word
/// holds a letter of a "/" place other than the first, the variant mark
/// and one digit per character up to the last such letter, so that such
/// letters decide only between words that are otherwise equal. Characters
/// outside the alphabet (combining marks among them) are left out.
std::string ReverseSortKey(std::string_view word, const Alphabet& alphabet, bool index_program);

/// The heads of `index` (an empty head left out) in reverse order, ties in
/// the index's order; each with its count where the run wrote counts, else
/// with the number of its forms' locations (each repeat counted).
ReverseIndex ReverseIndexOf(const IndexText& index, const Alphabet& alphabet);

/// The words of `list` with their counts in reverse order, ties in the
/// list's order.
ReverseIndex ReverseIndexOf(const ListText& list, const Alphabet& alphabet);

/// The text of <base>Ters.txt (UTF-8, CR LF line ends): "Ters dizin", an
/// empty line, then a line per word: the word right-aligned (padded with
/// spaces counted in characters) so that every word ends in the same
/// column, two spaces and its count.
std::string ReverseIndexText(const ReverseIndex& reverse);

/// The web page <base>Ters.html: the words right-aligned with their counts,
/// and a search box that shows the words ending in what one types (folded
/// as the program folds words). Returns what went wrong (Turkish, UTF-8),
/// or an empty string, as the writers of documents.h do.
std::string WriteReverseHtml(const ReverseIndex& reverse, const DocumentInfo& info,
                             OutputFile& out);

}  // namespace kavinta
