// The index writer: one pass over the sorted records writes three
// Windows-1254 files, every line ending in CR LF.
//
// <base>Dizin.txt, the index:
//   Dizin / (empty) / Sıra: a b c ç ... / (empty)
//   then per head:   head
//                    TAB first-byte "." mark suffix " " loc ", " loc ...
//                    TAB "[=" records-of-head "]"          (counts only)
//   then the totals: Toplam / Geçerli / Geçersiz kelime, Alt madde, Madde başı
// <base>Sorun.txt, the problem file: every invalid record as stored, an
//   empty line, "Geçersiz kelime:" and their number; left out when empty.
// MBS.txt (current folder), the head counts: head TAB records-of-head.
//
// A record is split at its first space into word and location; the word at
// its first "." (mark "+", the "." belongs to neither part) or first "-"
// (mark "-", the head keeps it) into head and suffix. A word that holds both
// signs or begins with one is invalid. Odd records keep the layout these
// rules give them: a record without a space has an empty word and the whole
// record as its location; a record ending in its space has an empty
// location. Without counts an index has one more empty line after its
// header and one fewer before its totals.
#pragma once

#include <span>

#include "run/program.h"
#include "run/text_output.h"
#include "words/record_list.h"

namespace kavinta {

/// The index's files, in the order the writer takes them.
enum IndexFile { kIndexFile = 0, kProblemFile = 1, kHeadCountFile = 2 };

/// Writes the index, the problem file and the head counts of the sorted
/// records (at least one); the problem file is kept only when a record was
/// invalid.
WriteResult WriteIndex(const RecordList& sorted, const WriteOptions& options,
                       std::span<TextOutput* const> files, PhaseProgress& progress);

/// Lists of at least this many records are written in two halves at once.
constexpr int32_t kWriteInTwoFrom = 1 << 18;

/// WriteIndex, for lists of at least `two_from` records in two halves at
/// once (on a machine with two processors): the second half, from a record
/// that begins a head, is formatted in memory on a second thread and
/// written after the first; the files are the same byte for byte. Each
/// distinct location is decoded once beforehand, unless the list has very
/// many of them or `decode_locations_first` is false (for tests): each
/// record's location is then decoded where it is written, to the same files.
WriteResult WriteIndex(const RecordList& sorted, const WriteOptions& options,
                       std::span<TextOutput* const> files, PhaseProgress& progress,
                       int32_t two_from, bool decode_locations_first = true);

}  // namespace kavinta
