// Letter folding: the byte-to-byte mappings that bring every input character
// to the letter under which a word is filed. Both programs' mappings are
// plain 256-entry tables (no result of a table is itself folded again), so
// folding is one lookup per byte and folding twice changes nothing.
#pragma once

#include <cstdint>

namespace kavinta {

/// The index program (kavinta23): a tab to a space, â î û to a i u, the
/// capitals lowered by the ASCII rule except D and N, which stay letters of
/// their own, and the Turkish capitals by table (I to ı, İ to i, Â to a,
/// Ç to ç, ...). Every other byte stays.
extern const uint8_t kFold23[256];

/// The frequency program (kavinta20a): every capital lowered (D and N
/// included, I to ı, İ to i), the circumflex vowels to plain vowels, a tab to
/// a space.
extern const uint8_t kFold20a[256];

}  // namespace kavinta
