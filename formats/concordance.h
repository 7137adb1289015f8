// The concordance of a run: every occurrence of every word the index (or
// the frequency list) lists, in its line, walked in the order of the index's
// forms (of the list's words). The text file <base>Bağlam.txt, the Word
// document's table and the web page's section are each made by walking it.
//
// A walk follows the text file it goes with, one to one: the k-th Form of a
// walk is the k-th form of the index (IndexText::forms) or the k-th word of
// the list (ListText::entries), and its Lines are, in order, that form's
// locations as the index lists them, each repeat of a location a line of
// its own ("12a, 12a" is two lines). So a document can link each location
// it prints to its line.
//
// Everything a walk hands over is in the program's bytes (one byte a
// character; characters() tells each byte's code point), and valid only
// during the call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/file_system.h"
#include "words/text_encoding.h"

namespace kavinta {

/// One occurrence of a word in its line.
struct ConcordanceLine {
  /// Where it stands: the location as the index lists it ("12", "II:12a");
  /// for the frequency program, the number of its line in the text ("57").
  std::string_view location;
  /// The line before the word, whole (tabs given as spaces). It begins
  /// where its line begins, at the same address for every occurrence in
  /// that line, which stays valid while the concordance lives: a document
  /// may keep each line once.
  std::string_view before;
  /// The word as the text writes it.
  std::string_view word;
  /// The rest of the line after the word, whole.
  std::string_view after;
};

class Concordance {
 public:
  class Visitor {
   public:
    virtual ~Visitor() = default;
    /// A head of the index (the index program only), before its forms.
    virtual void Head(std::string_view head) = 0;
    /// A form of the head as the index files it ("e.+ler": the head's
    /// first byte, ".", the mark, the suffix; "e." alone), or a word of
    /// the list.
    virtual void Form(std::string_view form) = 0;
    virtual void Line(const ConcordanceLine& line) = 0;
  };

  virtual ~Concordance() = default;
  /// Calls `visitor` for every head, form and line, in order. False when it
  /// could not go on (no memory): the visitor has then seen only a part.
  virtual bool Walk(Visitor& visitor) const = 0;
  /// How the bytes it hands over are written.
  virtual const CharacterBytes& characters() const = 0;
};

/// The width, in characters, that the text file gives the line before a
/// word and the line after it.
inline constexpr int kConcordanceContext = 30;

}  // namespace kavinta
