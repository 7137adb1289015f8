// The key that sorts locations in the order of the book: its order against a
// plain comparison of locations, its way back to the location, and keys cut
// short.
#include "index/location_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kavinta {
namespace {

using Strings = std::vector<std::string>;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// A location's elements: runs of digits and single other bytes.
struct Element {
  bool run = false;
  std::string digits;  // a run without its leading zeros, but for its last digit
  int zeros = 0;       // the leading zeros left out
  unsigned char byte = 0;
};

std::vector<Element> Elements(const std::string& s) {
  std::vector<Element> elements;
  for (size_t i = 0; i < s.size();) {
    Element e;
    if (!IsDigit(s[i])) {
      e.byte = static_cast<unsigned char>(s[i++]);
    } else {
      e.run = true;
      size_t end = i;
      while (end < s.size() && IsDigit(s[end])) ++end;
      while (i + 1 < end && s[i] == '0') ++i, ++e.zeros;
      e.digits = s.substr(i, end - i);
      i = end;
    }
    elements.push_back(e);
  }
  return elements;
}

int Sign(int v) { return (v > 0) - (v < 0); }

/// The order of the book, plainly: element by element (runs by value, a run
/// against another byte as a digit), the shorter row first, then the leading
/// zeros run by run.
int BookOrder(const std::string& a, const std::string& b) {
  const std::vector<Element> x = Elements(a), y = Elements(b);
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    const Element &p = x[i], &q = y[i];
    if (p.run && q.run) {
      if (p.digits.size() != q.digits.size()) return p.digits.size() < q.digits.size() ? -1 : 1;
      if (p.digits != q.digits) return p.digits < q.digits ? -1 : 1;
    } else if (p.run) {
      return '0' < q.byte ? -1 : 1;
    } else if (q.run) {
      return p.byte < '0' ? -1 : 1;
    } else if (p.byte != q.byte) {
      return p.byte < q.byte ? -1 : 1;
    }
  }
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i].zeros != y[i].zeros) return x[i].zeros < y[i].zeros ? -1 : 1;
  }
  return 0;
}

/// A location with every run's leading zeros left out, as the index lists
/// each run.
std::string Listed(const std::string& s) {
  std::string out;
  for (const Element& e : Elements(s)) out += e.run ? e.digits : std::string(1, char(e.byte));
  return out;
}

int ByteOrder(const std::string& a, const std::string& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c != 0 ? Sign(c) : Sign(int(a.size() > b.size()) - int(a.size() < b.size()));
}

/// Heap copies of exactly the bytes given, and room of exactly the size
/// promised, so that the address sanitizer sees any byte past them.
std::unique_ptr<uint8_t[]> Exactly(const std::string& s, size_t room) {
  auto p = std::make_unique<uint8_t[]>(room);
  std::memcpy(p.get(), s.data(), std::min(s.size(), room));
  return p;
}

std::string Key(const std::string& location) {
  const int n = static_cast<int>(location.size());
  const auto in = Exactly(location, location.size());
  const auto out = Exactly("", static_cast<size_t>(kMaxNumberOrderKey(n)));
  const int k = ToNumberOrder(in.get(), n, out.get());
  EXPECT_GE(k, n);
  EXPECT_LE(k, kMaxNumberOrderKey(n));
  return std::string(reinterpret_cast<const char*>(out.get()), static_cast<size_t>(k));
}

/// Decodes a key into room of its own size.
std::string FromKey(const std::string& key) {
  const auto in = Exactly(key, key.size());
  const auto out = Exactly("", key.size());
  const int n = FromNumberOrder(in.get(), static_cast<int>(key.size()), out.get());
  EXPECT_GE(n, 0);
  EXPECT_LE(n, static_cast<int>(key.size()));
  return std::string(reinterpret_cast<const char*>(out.get()), static_cast<size_t>(n));
}

/// Every byte of a key lies above the space, and none is ':'.
bool KeyBytesAllowed(const std::string& key) {
  for (char c : key) {
    if (static_cast<unsigned char>(c) <= ' ' || c == ':') return false;
  }
  return true;
}

/// Locations joined from pieces a location may hold: digits, zeros, letters,
/// the signs and the codes of the sort-key codec.
Strings PieceLocations(uint32_t seed, int count) {
  const Strings pieces = {"0", "00", "1", "2", "7", "9", "10",    "12",    "007",   "a",
                          "b", "z",  ".", "/", "(", ")", "czzzz", "@zzzz", "@yyyy", "nzzz1"};
  std::mt19937 rng(seed);
  Strings out;
  for (int i = 0; i < count; ++i) {
    std::string s;
    for (int k = static_cast<int>(rng() % 7); k > 0; --k) s += pieces[rng() % pieces.size()];
    out.push_back(s);
  }
  return out;
}

/// Locations of any bytes, with digits and zeros often enough to make runs.
Strings ByteLocations(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  Strings out;
  for (int i = 0; i < count; ++i) {
    std::string s;
    for (int k = static_cast<int>(rng() % 24); k > 0; --k) {
      const uint32_t r = rng();
      s += r % 3 == 0 ? char('0' + (r >> 8) % 10) : r % 3 == 1 ? '0' : char((r >> 8) & 0xFF);
    }
    out.push_back(s);
  }
  return out;
}

/// A location of the bytes the reader stores, without leading zeros, gets
/// a key one byte longer for each run of fewer than nine digits: records
/// are cut at 120 bytes.
void ExpectShortKeys(const Strings& locations) {
  for (const std::string& l : locations) {
    bool stored_bytes = true;
    int runs = 0;
    for (const Element& e : Elements(l)) {
      if (e.run) {
        stored_bytes = stored_bytes && e.digits.size() < 9;
        ++runs;
      } else {
        stored_bytes =
            stored_bytes && ((e.byte >= 'a' && e.byte <= 'z') ||
                             std::string(".()/@").find(char(e.byte)) != std::string::npos);
      }
    }
    if (stored_bytes && Listed(l) == l) {
      EXPECT_EQ(Key(l).size(), l.size() + runs) << l;
    }
  }
}

/// The key order of every pair of locations is the order of the book, and
/// every location comes back from its key.
void ExpectBookOrder(const Strings& locations) {
  Strings keys;
  for (const std::string& l : locations) {
    keys.push_back(Key(l));
    EXPECT_TRUE(KeyBytesAllowed(keys.back())) << l;
    EXPECT_EQ(FromKey(keys.back()), l);
  }
  for (size_t i = 0; i < locations.size(); ++i) {
    for (size_t j = i; j < locations.size(); ++j) {
      const int want = BookOrder(locations[i], locations[j]);
      ASSERT_EQ(ByteOrder(keys[i], keys[j]), want)
          << '"' << locations[i] << "\" against \"" << locations[j] << '"';
      ASSERT_EQ(want == 0, locations[i] == locations[j]) << locations[i] << ' ' << locations[j];
    }
  }
}

TEST(LocationOrderTest, LocationsSortInTheOrderOfTheBook) {
  // Ascending: numbers by value, then folio and side, then the line after a
  // slash; the fewer leading zeros first; signs before digits, letters and
  // the codes after them.
  const Strings book = {"",       "(3)", ".5",       "/2",        "0",         "00",         "000",
                        "1",      "01",  "001",      "1.",        "1.2",       "1/",         "1/2",
                        "1@yyyy", "1a",  "1a/3",     "1a/12",     "1b/1",      "1czzzz",     "1d",
                        "2",      "2a",  "7",        "07",        "007",       "7a01",       "07a1",
                        "9",      "10",  "010",      "12",        "12a",       "12a/4",      "12b",
                        "99",     "100", "99999999", "100000000", "999999999", "1000000000", "a",
                        "a2",     "a10", "b",        "czzzz",     "d"};
  for (size_t i = 0; i + 1 < book.size(); ++i) {
    EXPECT_LT(BookOrder(book[i], book[i + 1]), 0) << book[i] << ' ' << book[i + 1];
  }
  ExpectBookOrder(book);
  ExpectShortKeys(book);
}

TEST(LocationOrderTest, RunsOfAnyLengthCompareByValue) {
  // Around the lengths where the length takes a second byte, then a third
  // and a fourth (9, 200, 391).
  Strings numbers;
  for (int length : {1, 2, 7, 8, 9, 10, 11, 198, 199, 200, 201, 202, 389, 390, 391, 392, 393}) {
    // Built by appending: GCC 12 at -O3 reports a false -Wrestrict for
    // "1" + std::string.
    numbers.push_back(std::string(1, '1').append(length - 1, '0'));
    numbers.push_back(std::string(length, '9'));
    numbers.push_back(std::string(1, 'a').append(length, '0').append("5/").append(length, '7'));
  }
  ExpectBookOrder(numbers);
}

TEST(LocationOrderTest, RandomLocationsSortAndComeBack) {
  const Strings pieces = PieceLocations(20240607, 400);
  ExpectBookOrder(pieces);
  ExpectShortKeys(pieces);
  ExpectBookOrder(ByteLocations(7, 300));
}

TEST(LocationOrderTest, CutKeysGiveWhatTheyStillTell) {
  Strings locations = {"", "007", "12a/4", "0a00/000b:;!\"", "1000000000", "00czzzz01"};
  for (const Strings& more : {PieceLocations(11, 300), ByteLocations(12, 300)}) {
    locations.insert(locations.end(), more.begin(), more.end());
  }
  for (const std::string& l : locations) {
    const std::string key = Key(l);
    const size_t body = std::min(key.find('!'), key.size());
    size_t before = 0;
    for (size_t cut = 0; cut <= key.size(); ++cut) {
      const std::string got = FromKey(key.substr(0, cut));
      EXPECT_GE(got.size(), before) << l << " cut at " << cut;
      before = got.size();
      // Without its zeros, what a cut key tells begins the location; from
      // the body's end on it is the whole location.
      const std::string listed = Listed(got);
      if (cut < body) {
        EXPECT_EQ(Listed(l).compare(0, listed.size(), listed), 0) << l << " cut at " << cut;
      } else {
        EXPECT_EQ(listed, Listed(l)) << l << " cut at " << cut;
      }
    }
  }
}

TEST(LocationOrderTest, AnyBytesDecodeWithinTheirLength) {
  // Keys no location gives: FromKey checks the length and gives room of
  // exactly the key's size.
  std::mt19937 rng(5);
  const std::string signs = "!0123456789\";,\xFF@a";
  for (int i = 0; i < 20000; ++i) {
    std::string key;
    for (int k = static_cast<int>(rng() % 40); k > 0; --k) {
      const uint32_t r = rng();
      key += r % 2 == 0 ? signs[(r >> 8) % signs.size()] : char((r >> 8) & 0xFF);
    }
    FromKey(key);
  }
}

}  // namespace
}  // namespace kavinta
