// Locations in the order of the book: a key for an encoded location whose
// plain byte order sorts locations by their numbers, then by the bytes
// between them (2 < 10 < 100; 1a/3 < 1b/1 < 12a/4 < 12b), where the stored
// location itself sorts as text (10 before 9).
//
// A location is read as a row of elements: runs of digits and single other
// bytes. Two locations compare element by element:
//   - two runs by their values: the run without its leading zeros (but for
//     its last digit, as the index lists it: "000" is "0"), the shorter
//     first, then digit by digit;
//   - a run against another byte as a digit would: after '(' ')' '.' '/',
//     before '@' of the codes and the letters;
//   - two other bytes as unsigned bytes;
//   - a location that runs out first comes first ("1" < "1a").
// Locations equal so far differ only in their leading zeros; then the one
// whose first run of digits has fewer of them comes first, and so on run by
// run: "7" < "07" < "007", "7a01" < "07a1". So the order is total: only
// equal locations tie.
//
// The key is a body, the elements one after another, and when some run has
// leading zeros, '!' and the zeros of each run:
//   - a run of L digits without its leading zeros becomes a length byte and
//     its L digits: '0' + L for L from 1 to 8 ("7" is "17", "10" is "210"),
//     and for L >= 9 the byte '9', then 0xFF for every 191 digits of L - 9
//     and 0x40 + what is left (0x40..0xFE): every length, however long,
//     compares by its value. The length bytes lie between '/' and ':', where
//     a digit sorts.
//   - a byte other than a digit stands for itself, but for the bytes up to
//     '"' (none of them stands in a stored location), which become '"' and
//     0x40 + the byte, and ':' and ';', which become ';' and 0x40 or 0x41.
//     Each keeps its place among the others, and the body holds no ':' and
//     no byte at or below the space.
//   - after '!', which sorts below every byte of a body, each run's zeros
//     in turn: a '0' for each zero, ',' after each run; the list ends after
//     the last zero (the ',' and zero-free runs after it are left out).
// '!' stands in a key only at the end of its body. A location of n bytes
// gets a key of at most kMaxNumberOrderKey(n) bytes; the key of a location
// without leading zeros is one byte longer for each run of fewer than nine
// digits, and a location without digits and without those bytes is its
// own key.
#pragma once

#include <cstdint>

namespace kavinta {

/// The most bytes the key of a location of n bytes takes.
constexpr int kMaxNumberOrderKey(int n) { return 3 * n + 1; }

/// Turns an encoded location (the bytes the reader stores after the space,
/// already through the sort-key codec) into a key whose plain byte order is
/// the order of the book; writes at most kMaxNumberOrderKey(n) bytes and
/// returns how many. Any bytes are taken, but the order of the book is
/// meant for those of a location (above the space). Allocates nothing.
int ToNumberOrder(const uint8_t* in, int n, uint8_t* out);

/// The inverse: the encoded location back from the key key[0..n), and
/// from a key cut short at any byte (the record may be cut at 120 bytes) as
/// much of the location as the key still tells. A key cut in its body
/// gives the location's first elements, without the leading zeros of their
/// runs (and without the element the cut went through, but for the digits
/// of a run before the cut); a key cut after its body gives the whole
/// location, with as many of its runs' leading zeros as the key still
/// holds. Reads no byte past n and
/// writes at most n bytes (a key is never shorter than its location);
/// returns how many. Any bytes are taken as a key.
int FromNumberOrder(const uint8_t* key, int n, uint8_t* out);

}  // namespace kavinta
