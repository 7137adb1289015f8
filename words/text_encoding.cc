#include "words/text_encoding.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The reader's 16-byte path needs SSSE3's byte shuffle, which not every
// x86-64 has: it is built for it and taken where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#define KAVINTA_SHUFFLE_READING 1
#endif

namespace kavinta {
namespace {

#include "words/text_tables.inc"

static_assert(kTablesOutsideAlphabet == kOutsideAlphabet);

using text_encoding_internal::Utf8Sequence;

constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint32_t kByteOrderMark = 0xFEFF;
constexpr size_t kByteOrderMarkSize = sizeof(kUtf8Bom);

// Whether the 16-byte steps may be taken (text_encoding_internal::
// AllowWideReading).
std::atomic<bool> wide_reading_allowed{true};

uint64_t Load8(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof(word));
  return word;
}

void Store8(uint8_t* p, uint64_t word) { std::memcpy(p, &word, sizeof(word)); }

size_t PutUtf8(uint32_t c, uint8_t* out) {
  if (c < 0x80) {
    out[0] = static_cast<uint8_t>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
  out[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
  return 4;
}

// How many of 8 loaded bytes come before the first one with its high bit
// set; high is the loaded word masked with kHighBits, and not zero.
size_t BytesBeforeHighBit(uint64_t high) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<size_t>(std::countr_zero(high)) / 8;
  } else {
    return static_cast<size_t>(std::countl_zero(high)) / 8;
  }
}

// Byte k of a loaded word, in memory order.
uint8_t ByteOf(uint64_t word, size_t k) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<uint8_t>(word >> (8 * k));
  } else {
    return static_cast<uint8_t>(word >> (56 - 8 * k));
  }
}

// Copies the run of ASCII bytes that p[0..n) begins with to out and returns
// its length. out lies at or before p in the same buffer, or apart from it.
// With whole_words, every word of 8 is stored whole, even the bytes after
// the run: out is apart from p, or at p, or at least 8 bytes before it.
size_t CopyAscii(const uint8_t* p, size_t n, uint8_t* out, bool whole_words) {
  size_t i = 0;
  while (n - i >= 8) {
    const uint64_t word = Load8(p + i);
    const uint64_t high = word & kHighBits;
    if (high == 0 || whole_words) Store8(out + i, word);
    if (high != 0) {
      const size_t ascii = BytesBeforeHighBit(high);
      if (!whole_words) {
        for (size_t k = 0; k < ascii; ++k) out[i + k] = ByteOf(word, k);
      }
      return i + ascii;
    }
    i += 8;
  }
  while (i < n && p[i] < 0x80) {
    out[i] = p[i];
    ++i;
  }
  return i;
}

// The bits set in the low 16 of x (no call: a population count instruction
// is not every x86-64's).
int CountBits16(unsigned x) {
  x = x - ((x >> 1) & 0x5555);
  x = (x & 0x3333) + ((x >> 2) & 0x3333);
  x = (x + (x >> 4)) & 0x0F0F;
  return static_cast<int>((x + (x >> 8)) & 0x1F);
}

#if defined(__SSE2__)
// Whether p[0..64) is all ASCII: a text's runs of it are passed over at once
// (a Turkish text seldom has one that long, so the test is rarely wrong).
bool AsciiOnly64(const uint8_t* p) {
  const auto load = [p](int k) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
  };
  return _mm_movemask_epi8(
             _mm_or_si128(_mm_or_si128(load(0), load(1)), _mm_or_si128(load(2), load(3)))) == 0;
}
#endif

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

#if defined(__SSE2__)
// A block of 16 bytes seen as ASCII and two-byte characters: where its
// leads (C2..DF) and continuation bytes lie, and whether they pair up, each
// lead followed by a continuation (one in the last byte by `after`, the
// byte past the block) and each continuation after a lead (one in the
// first byte after the last block's, where `carried`).
struct ShortBlock {
  unsigned leads;
  unsigned continuations;
  bool whole;
};
[[gnu::always_inline]] inline ShortBlock LookAtShortBlock(__m128i v, uint8_t after,
                                                          unsigned carried) {
  const __m128i below_lead = _mm_set1_epi8(static_cast<char>(0xC1));  // C2..DF: above C1
  const __m128i above_lead = _mm_set1_epi8(static_cast<char>(0xE0));  // and below E0
  const __m128i from_lead = _mm_set1_epi8(static_cast<char>(0xC0));   // 80..BF: below C0
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
  // As signed bytes, 80..BF lie below C0, and C2..DF between C1 and E0.
  const unsigned continuations =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, from_lead)));
  const unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_and_si128(_mm_cmpgt_epi8(v, below_lead), _mm_cmplt_epi8(v, above_lead))));
  const bool whole = (leads | continuations) == high &&
                     (((leads << 1) | carried) & 0xFFFF) == continuations &&
                     ((leads >> 15) == 0 || IsContinuation(after));
  return {leads, continuations, whole};
}
#endif

// How many bytes p[0..n) begins with in blocks of 16 that hold only ASCII
// and two-byte characters (C2..DF and a continuation byte): the most of a
// Turkish text. A character across two blocks is taken with the first.
// Adds their characters to `characters`, and sets `multibyte` when one of
// them has two bytes. Looks at 16 bytes at once where the processor can
// (SSE2, which every x86-64 has); elsewhere it takes nothing, and the
// caller goes character by character.
//
// Each block is looked at whole, whatever it holds, so that the next one's
// place is known before this one is looked at: the processor reads ahead.
size_t CountShortCharacters(const uint8_t* p, size_t n, int64_t& characters, bool& multibyte) {
  size_t i = 0;
#if defined(__SSE2__)
  if (!wide_reading_allowed.load(std::memory_order_relaxed)) return 0;
  unsigned carried = 0;  // 1: the block begins with the end of the last one's character
  unsigned any_lead = 0;
  int64_t count = 0;
  // 17: a lead in a block's last byte is looked at with the byte after it.
  while (n - i >= 17) {
    if ((i & 48) == 0 && carried == 0 && n - i >= 65 && AsciiOnly64(p + i)) {
      count += 64;
      i += 64;
      continue;
    }
    const ShortBlock block = LookAtShortBlock(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), p[i + 16], carried);
    if (!block.whole) break;
    count += 16 - CountBits16(block.continuations);
    any_lead |= block.leads;
    carried = block.leads >> 15;
    i += 16;
  }
  i += carried;
  characters += count;
  if (any_lead != 0) multibyte = true;
#else
  (void)p;
  (void)n;
  (void)characters;
  (void)multibyte;
#endif
  return i;
}

// The length of the run of ASCII bytes that p[0..n) begins with.
size_t CountAscii(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (n - i >= 8) {
    const uint64_t high = Load8(p + i) & kHighBits;
    if (high != 0) return i + BytesBeforeHighBit(high);
    i += 8;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// Whether p[0..n) begins with a whole two-byte character: the letters of
// Turkish and Latin-1, taken apart from the rest for speed.
bool StartsWithTwoByteCharacter(const uint8_t* p, size_t n) {
  return p[0] >= 0xC2 && p[0] <= 0xDF && n >= 2 && IsContinuation(p[1]);
}

uint32_t TwoByteCodePoint(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
}

#if defined(KAVINTA_SHUFFLE_READING)
// For each mask of the bytes of 8 to leave out, the places of those to keep,
// in order (the rest of the 8 places repeat the last byte, of no use).
struct KeepTable {
  alignas(8) uint8_t places[256][8];
  uint8_t kept[256];
  constexpr KeepTable() : places{}, kept{} {
    for (unsigned mask = 0; mask < 256; ++mask) {
      uint8_t k = 0;
      for (uint8_t b = 0; b < 8; ++b) {
        if ((mask & (1u << b)) == 0) places[mask][k++] = b;
      }
      kept[mask] = k;
      for (uint8_t b = k; b < 8; ++b) places[mask][b] = 7;
    }
  }
};
constexpr KeepTable kKeep;

// Reads the blocks of 16 that in[0..n) begins with while they hold only
// ASCII and two-byte characters as Windows-1254 into out, by `latin` (the
// bytes of the code points below kLatinEnd); adds the bytes read to `read`
// and those written to `written`. A character across two blocks is read
// with the first. out lies apart from in, or at most as far as in: no store
// reaches a byte not yet read.
//
// Each block is read whole, whatever it holds, so that the next one's place
// is known before this one is looked at: the processor reads ahead.
__attribute__((target("ssse3,popcnt"))) void ReadShortCharacters(const uint8_t* in, size_t n,
                                                                 uint8_t* out, const uint8_t* latin,
                                                                 size_t& read, size_t& written) {
  if (n < 17) return;
  // The byte of every two-byte code point, so that each is read without a
  // test.
  uint8_t two_byte[0x800];
  std::memcpy(two_byte, latin, kLatinEnd);
  std::memset(two_byte + kLatinEnd, kOutsideAlphabet, sizeof two_byte - kLatinEnd);
  alignas(16) uint8_t bytes[18] = {};
  uint8_t unused;
  const uintptr_t spare = reinterpret_cast<uintptr_t>(&unused);
  size_t r = 0, w = 0;
  unsigned carried = 0;  // 1: the block begins with the end of the last one's character
  // 17: a lead in a block's last byte is read with the byte after it.
  while (n - r >= 17) {
    if ((r & 48) == 0 && carried == 0 && n - r >= 65 && AsciiOnly64(in + r)) {
      // Stored before the next load: in place, a store never reaches past
      // the bytes read.
      for (size_t k = 0; k < 64; k += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + w + k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + r + k)));
      }
      r += 64;
      w += 64;
      continue;
    }
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + r));
    const uint8_t after = in[r + 16];
    const ShortBlock block = LookAtShortBlock(v, after, carried);
    if (!block.whole) break;
    const unsigned leads = block.leads, continuations = block.continuations;
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), v);
    bytes[16] = after;
    const unsigned low_mask = continuations & 0xFF, high_mask = continuations >> 8;
    const __m128i low_places =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeep.places[low_mask]));
    const __m128i high_places =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeep.places[high_mask]));
    const size_t low_kept = kKeep.kept[low_mask];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + w), _mm_shuffle_epi8(v, low_places));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + w + low_kept),
                     _mm_shuffle_epi8(_mm_srli_si128(v, 8), high_places));
    // Each two-byte character's byte where its lead went: the first two
    // without a test (where there are fewer, onto a byte of no use), as how
    // many there are is past guessing; the rest in a loop.
    // A lead's place in the output: the block's bytes before it, less the
    // continuations among them.
    const auto written_at = [&](unsigned at) {
      return w + at - static_cast<unsigned>(std::popcount(continuations & ((1u << at) - 1)));
    };
    unsigned m = leads;
    for (int k = 0; k < 2; ++k) {
      const unsigned at = static_cast<unsigned>(std::countr_zero(m | 0x10000u));
      const uintptr_t target = reinterpret_cast<uintptr_t>(out) + written_at(at);
      const uintptr_t keep = uintptr_t{0} - uintptr_t{m != 0};
      *reinterpret_cast<uint8_t*>((target & keep) | (spare & ~keep)) =
          two_byte[TwoByteCodePoint(bytes + at)];
      m &= m - 1;
    }
    for (; m != 0; m &= m - 1) {
      const unsigned at = static_cast<unsigned>(std::countr_zero(m));
      out[written_at(at)] = two_byte[TwoByteCodePoint(bytes + at)];
    }
    r += 16;
    w += low_kept + kKeep.kept[high_mask];
    carried = leads >> 15;
  }
  read += r + carried;
  written += w;
}

bool HasShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return has && wide_reading_allowed.load(std::memory_order_relaxed);
}
#endif

// What a byte starting a UTF-8 character says about it. The second byte's
// range is narrower after E0 (no overlong form), ED (no surrogate), F0 (no
// overlong form) and F4 (nothing above U+10FFFF).
struct Lead {
  uint8_t length;  // 0: the byte cannot start a multi-byte character
  uint8_t payload_mask;
  uint8_t second_min;
  uint8_t second_max;
};

Lead LeadOf(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x1F, 0x80, 0xBF};
  if (b >= 0xE0 && b <= 0xEF) {
    return {3, 0x0F, static_cast<uint8_t>(b == 0xE0 ? 0xA0 : 0x80),
            static_cast<uint8_t>(b == 0xED ? 0x9F : 0xBF)};
  }
  if (b >= 0xF0 && b <= 0xF4) {
    return {4, 0x07, static_cast<uint8_t>(b == 0xF0 ? 0x90 : 0x80),
            static_cast<uint8_t>(b == 0xF4 ? 0x8F : 0xBF)};
  }
  return {0, 0, 0, 0};
}

// Decodes the valid multi-byte character that p[0..n) begins with, if all of
// it is there: returns its length and sets code_point, or returns 0 (invalid
// or cut; the byte-by-byte path then decides).
size_t DecodeWhole(const uint8_t* p, size_t n, uint32_t& code_point) {
  const Lead lead = LeadOf(p[0]);
  if (lead.length == 0 || n < lead.length) return 0;
  if (p[1] < lead.second_min || p[1] > lead.second_max) return 0;
  uint32_t value = ((p[0] & lead.payload_mask) << 6) | (p[1] & 0x3F);
  for (size_t k = 2; k < lead.length; ++k) {
    if (!IsContinuation(p[k])) return 0;
    value = (value << 6) | (p[k] & 0x3F);
  }
  code_point = value;
  return lead.length;
}

// One byte through the byte-by-byte decoding.
enum class StepKind {
  kIncomplete,    // the byte is taken; the character is not complete yet
  kCharacter,     // the byte is taken and completes the character `value`
  kInvalidByte,   // the byte is taken and is invalid on its own
  kBrokenBefore,  // the byte is NOT taken: it breaks the `value` bytes before it,
                  // which are invalid; it starts afresh on the next step
};

struct Step {
  StepKind kind;
  uint32_t value;
};

Step Decode(Utf8Sequence& s, uint8_t b) {
  if (s.bytes_missing == 0) {
    if (b < 0x80) return {StepKind::kCharacter, b};
    const Lead lead = LeadOf(b);
    if (lead.length == 0) return {StepKind::kInvalidByte, 0};
    s.code_point = b & lead.payload_mask;
    s.bytes_seen = 1;
    s.bytes_missing = static_cast<uint8_t>(lead.length - 1);
    s.next_min = lead.second_min;
    s.next_max = lead.second_max;
    return {StepKind::kIncomplete, 0};
  }
  if (b < s.next_min || b > s.next_max) {
    const uint32_t broken = s.bytes_seen;
    s = Utf8Sequence();
    return {StepKind::kBrokenBefore, broken};
  }
  s.code_point = (s.code_point << 6) | (b & 0x3F);
  s.next_min = 0x80;
  s.next_max = 0xBF;
  ++s.bytes_seen;
  if (--s.bytes_missing > 0) return {StepKind::kIncomplete, 0};
  const uint32_t code_point = s.code_point;
  s = Utf8Sequence();
  return {StepKind::kCharacter, code_point};
}

// Whether the character whose last byte is at input offset `end - 1` is the
// byte order mark at the very start (the only place it is one).
bool IsLeadingByteOrderMark(uint32_t code_point, int64_t end) {
  return code_point == kByteOrderMark && end == static_cast<int64_t>(kByteOrderMarkSize);
}

uint8_t PunctuationByteOf(uint32_t code_point) {
  const auto* end = std::end(kPunctuationToWindows1254);
  const auto* it =
      std::lower_bound(std::begin(kPunctuationToWindows1254), end, code_point,
                       [](const CodePointByte& entry, uint32_t c) { return entry.code_point < c; });
  if (it != end && it->code_point == code_point) return it->byte;
  return kOutsideAlphabet;
}

uint32_t DecodeForm(const Utf8Form& form) {
  const uint8_t* b = form.bytes;
  if (form.length == 1) return b[0];
  if (form.length == 2) return (uint32_t{b[0]} & 0x1F) << 6 | (b[1] & 0x3F);
  return (uint32_t{b[0]} & 0x0F) << 12 | (uint32_t{b[1]} & 0x3F) << 6 | (b[2] & 0x3F);
}

}  // namespace

static_assert(CharacterBytes::kLatinEnd == kLatinEnd);
static_assert(CharacterBytes::kAdditionalBegin == kLatinAdditionalBegin &&
              CharacterBytes::kAdditionalEnd == kLatinAdditionalEnd);

CharacterBytes::CharacterBytes() {
  std::copy(std::begin(kLatinToWindows1254), std::end(kLatinToWindows1254), latin_);
  std::copy(std::begin(kLatinAdditionalToWindows1254), std::end(kLatinAdditionalToWindows1254),
            additional_);
  for (int b = 0; b < 256; ++b) {
    remap_[b] = static_cast<uint8_t>(b);
    const Utf8Form& form = kWindows1254ToUtf8Forms[b];
    code_points_[b] = DecodeForm(form);
    form_length_[b] = form.length;
    std::memcpy(forms_[b], form.bytes, 3);
    forms_[b][3] = 0;
  }
}

const CharacterBytes& CharacterBytes::Windows1254() {
  static const CharacterBytes bytes;
  return bytes;
}

bool CharacterBytes::Assign(uint32_t code_point, uint8_t byte) {
  uint8_t* slot = nullptr;
  if (code_point < kLatinEnd) {
    slot = &latin_[code_point];
  } else if (code_point - kAdditionalBegin < kAdditionalEnd - kAdditionalBegin) {
    slot = &additional_[code_point - kAdditionalBegin];
  } else {
    return false;
  }
  for (uint8_t& b : latin_) b = b == byte ? kOutsideAlphabet : b;
  for (uint8_t& b : additional_) b = b == byte ? kOutsideAlphabet : b;
  remap_[byte] = kOutsideAlphabet;
  *slot = byte;
  code_points_[byte] = code_point;
  std::string form;
  AppendUtf8(code_point, form);
  form_length_[byte] = static_cast<uint8_t>(form.size());
  std::memcpy(forms_[byte], form.data(), form.size());
  return true;
}

uint8_t CharacterBytes::ByteOf(uint32_t code_point) const {
  if (code_point < kLatinEnd) return latin_[code_point];
  if (code_point - kAdditionalBegin < kAdditionalEnd - kAdditionalBegin) {
    return additional_[code_point - kAdditionalBegin];
  }
  return remap_[PunctuationByteOf(code_point)];
}

uint8_t ExactWindows1254Byte(uint32_t code_point) {
  for (int b = 1; b < 256; ++b) {
    const Utf8Form& form = kWindows1254ToUtf8Forms[b];
    if (DecodeForm(form) == code_point && code_point != 0xFFFD) return static_cast<uint8_t>(b);
  }
  return 0;
}

namespace {

const LatinLetter* FindLetter(uint32_t code_point) {
  const auto* end = std::end(kLatinLetters);
  const auto* it =
      std::lower_bound(std::begin(kLatinLetters), end, code_point,
                       [](const LatinLetter& entry, uint32_t c) { return entry.code_point < c; });
  return it != end && it->code_point == code_point ? it : nullptr;
}

}  // namespace

bool IsLatinLetter(uint32_t code_point) { return FindLetter(code_point) != nullptr; }

uint32_t CapitalOf(uint32_t code_point) {
  const LatinLetter* letter = FindLetter(code_point);
  return letter != nullptr ? letter->capital : code_point;
}

uint32_t SmallOf(uint32_t code_point) {
  if (code_point == 'I') return 0x131;
  if (code_point == 0x130) return 'i';
  for (const LatinLetter& letter : kLatinLetters) {
    if (letter.capital == code_point && letter.code_point != code_point) return letter.code_point;
  }
  return code_point;
}

void text_encoding_internal::AllowWideReading(bool allow) {
  wide_reading_allowed.store(allow, std::memory_order_relaxed);
}

void AppendUtf8(uint32_t c, std::string& out) {
  uint8_t form[4];
  out.append(reinterpret_cast<const char*>(form), PutUtf8(c, form));
}

void EncodingDetector::Feed(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    // Invalid: Windows-1254 whatever follows.
    if (has_invalid_) break;
    if (sequence_.bytes_missing == 0) {
      i += CountShortCharacters(p + i, n - i, converted_size_, has_multibyte_);
      const size_t ascii = CountAscii(p + i, n - i);
      i += ascii;
      converted_size_ += static_cast<int64_t>(ascii);
      if (i == n) break;
      if (StartsWithTwoByteCharacter(p + i, n - i)) {
        i += 2;
        ++converted_size_;
        has_multibyte_ = true;
        continue;
      }
      uint32_t code_point;
      if (const size_t length = DecodeWhole(p + i, n - i, code_point)) {
        i += length;
        has_multibyte_ = true;
        if (IsLeadingByteOrderMark(code_point, position_ + static_cast<int64_t>(i))) {
          has_bom_ = true;
        } else {
          ++converted_size_;
        }
        continue;
      }
    }
    const Step step = Decode(sequence_, p[i]);
    switch (step.kind) {
      case StepKind::kIncomplete:
        ++i;
        break;
      case StepKind::kCharacter:
        ++i;
        if (step.value >= 0x80) has_multibyte_ = true;
        if (IsLeadingByteOrderMark(step.value, position_ + static_cast<int64_t>(i))) {
          has_bom_ = true;
        } else {
          ++converted_size_;
        }
        break;
      case StepKind::kInvalidByte:
        ++i;
        ++converted_size_;
        has_invalid_ = true;
        break;
      case StepKind::kBrokenBefore:
        converted_size_ += step.value;
        has_invalid_ = true;
        break;
    }
  }
  position_ += static_cast<int64_t>(n);
}

TextEncoding EncodingDetector::Result() const {
  const bool valid = !has_invalid_ && sequence_.bytes_missing == 0;
  if (has_bom_) return valid ? TextEncoding::kUtf8WithBom : TextEncoding::kWindows1254AfterBom;
  if (valid && has_multibyte_) return TextEncoding::kUtf8;
  return TextEncoding::kWindows1254;
}

int64_t EncodingDetector::converted_size() const {
  // A character cut off at the end gives one byte per byte of it.
  return converted_size_ + sequence_.bytes_seen;
}

void Utf8Reader::Hold(uint8_t byte) { held_[held_count_++] = byte; }

size_t Utf8Reader::Convert(const uint8_t* in, size_t n, uint8_t* out) {
  // `written` never passes `read`, so reading in place never overwrites a
  // byte not yet read. Output that finds no room (only after a sequence from
  // an earlier block breaks) is held and goes out as room comes.
  size_t read = 0;
  size_t written = 0;
  const auto in_address = reinterpret_cast<uintptr_t>(in);
  const auto out_address = reinterpret_cast<uintptr_t>(out);
  const bool apart = out_address + n <= in_address || in_address + n <= out_address;
  auto emit = [&](uint8_t byte) {
    if (held_count_ == 0 && written < read) {
      out[written++] = byte;
    } else {
      Hold(byte);
    }
  };
  while (read < n) {
    if (sequence_.bytes_missing == 0 && held_count_ == 0) {
      // A Turkish text is mostly runs of ASCII between two-byte letters:
      // those are read here, 8 bytes at a time where the output may take a
      // whole word (apart from the input, or far enough behind it that the
      // word lands on bytes already read), until something else comes.
      const uint8_t* const latin = bytes_->latin();
      // Where the processor can, 16 bytes at a time; what those cannot take
      // (a longer character, an invalid byte) goes on 8 at a time below,
      // and 16 at a time again after at most 16 bytes.
      size_t wide_end = n;
#if defined(KAVINTA_SHUFFLE_READING)
      if (HasShuffle()) {
        ReadShortCharacters(in + read, n - read, out + written, latin, read, written);
        wide_end = read + 16;
      }
#endif
      while (n - read >= 10 && read < wide_end) {
        const uint64_t word = Load8(in + read);
        const size_t behind = read - written;
        const bool whole = apart || behind == 0 || behind >= 8;
        if (whole) Store8(out + written, word);
        const uint64_t high = word & kHighBits;
        if (high == 0) {
          if (!whole) {
            for (size_t k = 0; k < 8; ++k) out[written + k] = ByteOf(word, k);
          }
          read += 8;
          written += 8;
          continue;
        }
        const size_t ascii = BytesBeforeHighBit(high);
        if (!whole) {
          for (size_t k = 0; k < ascii; ++k) out[written + k] = ByteOf(word, k);
        }
        read += ascii;
        written += ascii;
        if (!StartsWithTwoByteCharacter(in + read, n - read)) break;
        const uint32_t code_point = TwoByteCodePoint(in + read);
        out[written++] = code_point < kLatinEnd ? latin[code_point] : kOutsideAlphabet;
        read += 2;
      }
      const size_t behind = read - written;
      const size_t ascii =
          CopyAscii(in + read, n - read, out + written, apart || behind == 0 || behind >= 8);
      read += ascii;
      written += ascii;
      if (read == n) break;
      if (StartsWithTwoByteCharacter(in + read, n - read)) {
        // Above the Latin table, two bytes reach only Greek, Cyrillic,
        // Hebrew, Arabic and the like: none of it is in Windows-1254.
        const uint32_t code_point = TwoByteCodePoint(in + read);
        out[written++] = code_point < kLatinEnd ? bytes_->latin()[code_point] : kOutsideAlphabet;
        read += 2;
        continue;
      }
      uint32_t code_point;
      if (const size_t length = DecodeWhole(in + read, n - read, code_point)) {
        read += length;
        if (!IsLeadingByteOrderMark(code_point, position_ + static_cast<int64_t>(read))) {
          out[written++] = bytes_->ByteOf(code_point);
        }
        continue;
      }
    }
    const Step step = Decode(sequence_, in[read]);
    switch (step.kind) {
      case StepKind::kIncomplete:
        ++read;
        break;
      case StepKind::kCharacter:
        ++read;
        if (!IsLeadingByteOrderMark(step.value, position_ + static_cast<int64_t>(read))) {
          emit(bytes_->ByteOf(step.value));
        }
        break;
      case StepKind::kInvalidByte:
        ++read;
        emit(kOutsideAlphabet);
        break;
      case StepKind::kBrokenBefore:
        for (uint32_t k = 0; k < step.value; ++k) emit(kOutsideAlphabet);
        break;
    }
    while (held_count_ > 0 && written < read) {
      out[written++] = held_[0];
      --held_count_;
      std::copy(held_ + 1, held_ + 1 + held_count_, held_);
    }
  }
  position_ += static_cast<int64_t>(n);
  return written;
}

size_t Utf8Reader::Finish(uint8_t* out) {
  size_t written = 0;
  for (size_t k = 0; k < held_count_; ++k) out[written++] = held_[k];
  for (size_t k = 0; k < sequence_.bytes_seen; ++k) out[written++] = kOutsideAlphabet;
  *this = Utf8Reader(0, bytes_);
  return written;
}

size_t Windows1254ToUtf8(const uint8_t* p, size_t n, uint8_t* out) {
  return Windows1254ToUtf8(p, n, out, CharacterBytes::Windows1254());
}

size_t Windows1254ToUtf8(const uint8_t* p, size_t n, uint8_t* out, const CharacterBytes& bytes) {
  // Every byte takes at most 3 of the 3 * n bytes of room, so there is room
  // for a whole word of 8 or for 3 bytes of a form, used or not.
  size_t i = 0;
  size_t written = 0;
  while (i < n) {
    if (n - i >= 8) {
      const uint64_t word = Load8(p + i);
      std::memcpy(out + written, &word, sizeof(word));
      const uint64_t high = word & kHighBits;
      if (high == 0) {
        i += 8;
        written += 8;
        continue;
      }
      const size_t ascii = BytesBeforeHighBit(high);
      i += ascii;
      written += ascii;
    }
    std::memcpy(out + written, bytes.form(p[i]), 3);
    written += bytes.form_length(p[i]);
    ++i;
  }
  return written;
}

void AppendWindows1254AsUtf8(const uint8_t* p, size_t n, std::string& out) {
  // A chunk at a time, so that the room made ahead of the output (three
  // times the input) stays small and warm however long the input.
  constexpr size_t kChunk = 4096;
  for (size_t done = 0; done < n;) {
    const size_t chunk = std::min(kChunk, n - done);
    const size_t old_size = out.size();
    out.resize(old_size + 3 * chunk);
    const size_t written =
        Windows1254ToUtf8(p + done, chunk, reinterpret_cast<uint8_t*>(out.data() + old_size));
    out.resize(old_size + written);
    done += chunk;
  }
}

}  // namespace kavinta

namespace kavinta {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

}  // namespace

size_t Utf16MarkSize(Utf16Order order, const uint8_t* p, size_t n) {
  if (n < 2) return 0;
  if (order == Utf16Order::kLittleEndian && p[0] == 0xFF && p[1] == 0xFE) return 2;
  if (order == Utf16Order::kBigEndian && p[0] == 0xFE && p[1] == 0xFF) return 2;
  return 0;
}

Utf16Order Utf16OrderOf(const uint8_t* p, size_t n) {
  if (Utf16MarkSize(Utf16Order::kLittleEndian, p, n) != 0) return Utf16Order::kLittleEndian;
  if (Utf16MarkSize(Utf16Order::kBigEndian, p, n) != 0) return Utf16Order::kBigEndian;
  n = std::min(n, kUtf16Sample) & ~size_t{1};
  size_t units = n / 2, nul_first = 0, nul_second = 0;
  for (size_t k = 0; k < n; k += 2) {
    nul_first += p[k] == 0 ? 1 : 0;
    nul_second += p[k + 1] == 0 ? 1 : 0;
  }
  // NUL as the high byte of a quarter of the characters or more, and as the
  // low byte of at most one in eight of those (U+0100, U+2000, ...).
  auto takes = [units](size_t high, size_t low) {
    return high > 0 && 4 * high >= units && 8 * low <= high;
  };
  if (takes(nul_second, nul_first)) return Utf16Order::kLittleEndian;
  if (takes(nul_first, nul_second)) return Utf16Order::kBigEndian;
  return Utf16Order::kNone;
}

size_t Utf16ToUtf8::Convert(const uint8_t* in, size_t n, uint8_t* out) {
  uint8_t* const start = out;
  for (size_t k = 0; k < n; ++k) {
    if (!has_byte_) {
      byte_ = in[k];
      has_byte_ = true;
      continue;
    }
    has_byte_ = false;
    const uint16_t unit = big_endian_ ? static_cast<uint16_t>(byte_ << 8 | in[k])
                                      : static_cast<uint16_t>(in[k] << 8 | byte_);
    if (high_ != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        out += PutUtf8(0x10000 + ((uint32_t{high_} - 0xD800) << 10) + (unit - 0xDC00), out);
        high_ = 0;
        continue;
      }
      out += PutUtf8(kReplacement, out);
      high_ = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += PutUtf8(kReplacement, out);
    } else {
      out += PutUtf8(unit, out);
    }
  }
  return static_cast<size_t>(out - start);
}

size_t Utf16ToUtf8::Finish(uint8_t* out) {
  size_t n = 0;
  if (high_ != 0) n += PutUtf8(kReplacement, out + n);
  if (has_byte_) n += PutUtf8(kReplacement, out + n);
  high_ = 0;
  has_byte_ = false;
  return n;
}

}  // namespace kavinta

namespace kavinta {

uint32_t NextCodePointOf(std::string_view s, size_t& i) {
  const auto lead = static_cast<uint8_t>(s[i++]);
  if (lead < 0x80) return lead;
  const int continuations = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  uint32_t code_point = lead & (0x3F >> continuations);
  for (int k = 0; k < continuations && i < s.size(); ++k) {
    code_point = code_point << 6 | (static_cast<uint8_t>(s[i++]) & 0x3F);
  }
  return code_point;
}

std::string_view TrimmedBlanks(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") + 1 - first);
}

std::string LineFault(size_t line, std::string_view what) {
  std::string fault = "satır ";
  return fault.append(std::to_string(line)).append(": ").append(what);
}

std::string FileTextAsUtf8(std::string_view file) {
  EncodingDetector detector;
  detector.Feed(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  const TextEncoding encoding = detector.Result();
  if (encoding == TextEncoding::kUtf8WithBom || encoding == TextEncoding::kWindows1254AfterBom) {
    file.remove_prefix(sizeof kUtf8Bom);
  }
  if (IsUtf8(encoding)) return std::string(file);
  std::string text;
  AppendWindows1254AsUtf8(reinterpret_cast<const uint8_t*>(file.data()), file.size(), text);
  return text;
}

}  // namespace kavinta
