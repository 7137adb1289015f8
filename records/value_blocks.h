// How a value table lays out its values: in chunks of 2 MiB (kBlockUnit, a
// huge page each where the system grants one), each value as a block of a 4-byte
// header (its id, 3 bytes little-endian, and its length) and its bytes with
// zeros up to a multiple of 4 bytes. A value's place is its chunk's index
// and the 4-byte unit within the chunk where its block begins. Reading a
// whole 8-byte word past the end of a block stays inside its chunk.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "os/large_memory.h"

namespace kavinta::value_blocks {

constexpr int kMaxLength = 120;  ///< the longest value
constexpr int kChunkBits = std::bit_width(kBlockUnit) - 1;
constexpr size_t kChunkBytes = size_t{1} << kChunkBits;
static_assert(kChunkBytes == kBlockUnit);
constexpr int kUnitBits = kChunkBits - 2;  ///< bits of a place within its chunk
constexpr size_t kUnit = 4;
/// Room left at a chunk's end, for the 8-byte reads past a block.
constexpr size_t kChunkSlack = 16;
constexpr int kHeader = 4;
constexpr int kLengthAt = 3;
constexpr uint32_t kIdMask = 0xFFFFFF;
constexpr int kMaxBlock = kHeader + (kMaxLength + 3) / 4 * 4;
static_assert(kMaxBlock % 8 == 4 || kMaxBlock % 8 == 0);
static_assert(kChunkSlack >= 8, "a last word read past the longest block stays in its chunk");

constexpr size_t BlockBytes(int n) { return kHeader + (static_cast<size_t>(n) + 3) / 4 * 4; }

using Chunks = std::vector<LargeBlock>;

inline uint8_t* BlockAt(const Chunks& chunks, uint32_t place) {
  return chunks[place >> kUnitBits].get() + size_t{place & ((1u << kUnitBits) - 1)} * kUnit;
}

inline uint32_t PlaceOf(size_t chunk, size_t byte_in_chunk) {
  return static_cast<uint32_t>(chunk) << kUnitBits | static_cast<uint32_t>(byte_in_chunk / kUnit);
}

}  // namespace kavinta::value_blocks
