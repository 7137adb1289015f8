#include "words/sort_key.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kavinta {

namespace {

using TableIndex = CodeIndex;

constexpr int kLengthShift = 56;

constexpr TableIndex MakeIndex(const CodeTable& t) {
  TableIndex x{};
  x.whole_writes = (ByteString::kMax - 8) / (t.code_len > 1 ? t.code_len : 1);
  x.codes_after_pairs = t.code_len >= 3;
  for (int r = 0; r < t.rows; ++r) {
    const char second = t.codes[r][1];
    x.codes_after_pairs =
        x.codes_after_pairs && (second == 'y' || second == 'z') && t.codes[r][2] == second;
  }
  for (int c = 0; c < 256; ++c) x.replacement[c] = uint64_t{1} << kLengthShift | c;
  for (int r = 0; r < t.rows; ++r) {
    uint64_t code = uint64_t(t.code_len) << kLengthShift;
    for (int k = 0; k < t.code_len; ++k)
      code |= uint64_t{static_cast<uint8_t>(t.codes[r][k])} << (8 * k);
    x.replacement[t.characters[r]] = code;
    uint8_t first = static_cast<uint8_t>(t.codes[r][0]);
    x.rows_of_first[first] |= uint64_t{1} << r;
  }
  return x;
}

constexpr TableIndex kIndex23 = MakeIndex(kCodes23);
constexpr TableIndex kIndex20a = MakeIndex(kCodes20a);

// The single left-to-right passes below give the results of the row-by-row
// replacements only because of these properties of the tables.
constexpr bool WellFormed(const CodeTable& t) {
  for (int r = 0; r < t.rows; ++r) {
    int len = 0;
    while (t.codes[r][len] != 0) ++len;
    if (len != t.code_len) return false;  // every code has the table's length
    for (int k = 0; k < t.code_len; ++k) {
      uint8_t b = static_cast<uint8_t>(t.codes[r][k]);
      for (int s = 0; s < t.rows; ++s) {
        if (b == t.characters[s]) return false;  // encoding never creates a character
        // No code begins with a byte that continues a code: codes never overlap.
        if (k > 0 && b == static_cast<uint8_t>(t.codes[s][0])) return false;
      }
    }
  }
  return true;
}
static_assert(WellFormed(kCodes23));
static_assert(WellFormed(kCodes20a));

// The two known tables have their lookups built at compile time; any other
// table (tests may make one) gets them built on the spot.
class IndexFor {
 public:
  explicit IndexFor(const CodeTable& t) {
    if (&t == &kCodes23) {
      index_ = &kIndex23;
    } else if (&t == &kCodes20a) {
      index_ = &kIndex20a;
    } else {
      local_ = MakeIndex(t);
      index_ = &local_;
    }
  }
  const TableIndex& operator*() const { return *index_; }

 private:
  const TableIndex* index_;
  TableIndex local_;
};

}  // namespace

CodeIndex MakeCodeIndex(const CodeTable& t) { return MakeIndex(t); }

int Encode(const uint8_t* in, int n, uint8_t* out, const CodeTable& t) {
  return Encode(in, n, out, *IndexFor(t));
}

int Encode(const uint8_t* in, int n, uint8_t* out, const CodeIndex& index) {
  static_assert(std::endian::native == std::endian::little,
                "replacements are stored low byte first");
  while (n > 0 && in[n - 1] == '.') --n;
  const uint64_t* replacement = index.replacement;
  constexpr int kMax = ByteString::kMax;
  int o = 0;
  int i = 0;
  // Every byte is stored as one 8-byte write, of which only its length
  // counts; the rest is overwritten by what follows or lies past the end.
  // Up to `whole_writes` input bytes every such write fits, so this loop
  // tests only i, which keeps its exit cheap to foresee.
  const int safe = std::min(n, index.whole_writes);
  for (; i < safe; ++i) {
    uint64_t r = replacement[in[i]];
    std::memcpy(out + o, &r, sizeof r);
    o += static_cast<int>(r >> kLengthShift);
  }
  // Near the limit, only what fits; a code that crosses it is cut inside.
  for (; i < n && o < kMax; ++i) {
    uint64_t r = replacement[in[i]];
    int len = std::min(static_cast<int>(r >> kLengthShift), kMax - o);
    for (int k = 0; k < len; ++k) out[o++] = static_cast<uint8_t>(r >> (8 * k));
  }
  return o;
}

namespace {

/// Decode for the codes of one length: each comparison is a fixed one the
/// compiler writes out, instead of a call.
template <int kCodeLen>
int DecodeCodesOf(uint8_t* p, int n, const CodeTable& t, const CodeIndex& index) {
  const uint64_t* rows_of_first = index.rows_of_first;
  const int code_len = kCodeLen > 0 ? kCodeLen : t.code_len;
  int o = 0;
  int i = 0;
  // Codes never overlap, so the leftmost match at each position is the one
  // the row-by-row replacement would find; the output never overtakes the
  // input, which makes the pass safe in place.
  while (i < n) {
    if (index.codes_after_pairs) {
      // No code begins before the byte ahead of the next doubled y or z:
      // the bytes up to there are kept as they are.
      int pair = i + 1;
      while (pair + 1 < n && !(p[pair] == p[pair + 1] && (p[pair] == 'y' || p[pair] == 'z'))) {
        ++pair;
      }
      const int kept_to = pair + 1 < n ? pair - 1 : n;
      if (o != i) std::memmove(p + o, p + i, static_cast<size_t>(kept_to - i));
      o += kept_to - i;
      i = kept_to;
      if (i == n) break;
    }
    uint8_t c = p[i];
    uint64_t rows = rows_of_first[c];
    if (rows != 0 && i + code_len <= n) {
      // Straight to each row the byte may begin (mostly one), lowest first.
      for (; rows != 0; rows &= rows - 1) {
        const int r = std::countr_zero(rows);
        if (std::memcmp(p + i, t.codes[r],
                        static_cast<size_t>(kCodeLen > 0 ? kCodeLen : code_len)) == 0) {
          c = t.characters[r];
          i += code_len - 1;
          break;
        }
      }
    }
    p[o++] = c;
    ++i;
  }
  return o;
}

}  // namespace

int Decode(uint8_t* p, int n, const CodeTable& t) { return Decode(p, n, t, *IndexFor(t)); }

int Decode(uint8_t* p, int n, const CodeTable& t, const CodeIndex& index) {
  switch (t.code_len) {
    case 4:
      return DecodeCodesOf<4>(p, n, t, index);
    case 5:
      return DecodeCodesOf<5>(p, n, t, index);
    default:
      return DecodeCodesOf<0>(p, n, t, index);
  }
}

}  // namespace kavinta
