#include "index/location_order.h"

#include <cstring>

namespace kavinta {
namespace {

constexpr uint8_t kBodyEnd = '!';
// The bytes up to '"' follow kLowEscape, ':' and ';' follow kColonEscape,
// as kEscaped + their distance from the first of them.
constexpr uint8_t kLowEscape = '"';
constexpr uint8_t kColonEscape = ';';
constexpr uint8_t kEscaped = 0x40;
// A run of kLongRun digits or more: the length byte kLongRun, then the
// digits past kLongRun in steps of kStep (kStepByte each) and kEscaped + the
// rest, which is below kStepByte.
constexpr int kLongRun = 9;
constexpr uint8_t kStepByte = 0xFF;
constexpr int kStep = kStepByte - kEscaped;
// The zeros of the runs, after kBodyEnd.
constexpr uint8_t kZero = '0';
constexpr uint8_t kRunEnd = ',';

static_assert(kBodyEnd < kLowEscape && kRunEnd < kZero);

inline bool IsDigit(uint8_t b) { return static_cast<unsigned>(b - '0') < 10; }

/// The end of the run of digits that begins at in[i].
inline int RunEnd(const uint8_t* in, int i, int n) {
  while (i < n && IsDigit(in[i])) ++i;
  return i;
}

/// The first digit of in[i..end) that the index lists: after the leading
/// zeros, but for the last digit.
inline int FirstListed(const uint8_t* in, int i, int end) {
  while (i < end - 1 && in[i] == '0') ++i;
  return i;
}

}  // namespace

int ToNumberOrder(const uint8_t* in, int n, uint8_t* out) {
  uint8_t* o = out;
  bool zeros = false;
  for (int i = 0; i < n;) {
    const uint8_t b = in[i];
    if (!IsDigit(b)) {
      if (b <= kLowEscape) {
        *o++ = kLowEscape;
        *o++ = static_cast<uint8_t>(kEscaped + b);
      } else if (b == ':' || b == ';') {
        *o++ = kColonEscape;
        *o++ = static_cast<uint8_t>(kEscaped + (b - ':'));
      } else {
        *o++ = b;
      }
      ++i;
      continue;
    }
    const int end = RunEnd(in, i, n);
    const int first = FirstListed(in, i, end);
    zeros = zeros || first > i;
    const int length = end - first;
    if (length < kLongRun) {
      *o++ = static_cast<uint8_t>('0' + length);
    } else {
      *o++ = '0' + kLongRun;
      int rest = length - kLongRun;
      for (; rest >= kStep; rest -= kStep) *o++ = kStepByte;
      *o++ = static_cast<uint8_t>(kEscaped + rest);
    }
    std::memcpy(o, in + first, static_cast<size_t>(length));
    o += length;
    i = end;
  }
  if (!zeros) return static_cast<int>(o - out);
  // The zeros, run by run, up to the last one.
  *o++ = kBodyEnd;
  uint8_t* last_zero_end = o;
  for (int i = 0; i < n;) {
    if (!IsDigit(in[i])) {
      ++i;
      continue;
    }
    const int end = RunEnd(in, i, n);
    const int first = FirstListed(in, i, end);
    if (first > i) {
      std::memset(o, kZero, static_cast<size_t>(first - i));
      o += first - i;
      last_zero_end = o;
    }
    *o++ = kRunEnd;
    i = end;
  }
  return static_cast<int>(last_zero_end - out);
}

int FromNumberOrder(const uint8_t* key, int n, uint8_t* out) {
  // Every byte written stands for a byte of the key of its own: a digit, a
  // byte of the body, the second byte of an escape, a zero.
  const uint8_t* const end = key + n;
  const void* found = n > 0 ? std::memchr(key, kBodyEnd, static_cast<size_t>(n)) : nullptr;
  const uint8_t* const body_end = found != nullptr ? static_cast<const uint8_t*>(found) : end;
  const uint8_t* zeros = body_end < end ? body_end + 1 : end;
  uint8_t* o = out;
  const uint8_t* p = key;
  while (p < body_end) {
    const uint8_t b = *p++;
    if (IsDigit(b)) {
      // A run: past its length, then its zeros, then its digits.
      if (b == '0' + kLongRun) {
        while (p < body_end && *p == kStepByte) ++p;
        if (p < body_end) ++p;
      }
      for (; zeros < end && *zeros == kZero; ++zeros) *o++ = '0';
      if (zeros < end) ++zeros;  // the run's end
      for (; p < body_end && IsDigit(*p); ++p) *o++ = *p;
    } else if (b == kLowEscape || b == kColonEscape) {
      if (p == body_end) break;  // cut between the two
      const uint8_t first = b == kLowEscape ? 0 : ':';
      *o++ = static_cast<uint8_t>(first + (*p++ - kEscaped));
    } else {
      *o++ = b;
    }
  }
  return static_cast<int>(o - out);
}

}  // namespace kavinta
