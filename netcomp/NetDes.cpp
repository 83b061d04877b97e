// DES straight from the standard's tables, one byte per bit.
#include "netcomp/NetDes.h"

#include <cstring>

namespace {

using Bits64 = std::uint8_t[64];

// Tables hold 1-based bit numbers, as the standard prints them.
constexpr std::uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};

// Inverse of kInitialPermutation: entry i names the bit that the initial permutation moved to
// position i, so the final step undoes it. For example, kInitialPermutation puts input bit 40 at
// position 40 (index 39), and this table's first entry fetches it back from there.
constexpr std::uint8_t kFinalPermutation[64] = {
    40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
    62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
    51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};

// Widens the 32-bit right half to 48 bits. Each 4-bit group gets the neighbouring bit on either
// side, wrapping at the ends: the table starts with 32 and ends with 1.
constexpr std::uint8_t kExpansion[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr std::uint8_t kPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                           26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                           3,  9, 19, 13, 30, 6,  22, 11, 4,  25};

// Picks 56 of the key's 64 bits. Bits 8, 16, ..., 64 (the parity bits) never appear, so they have
// no effect on any subkey. The first 28 entries form C and the last 28 form D.
constexpr std::uint8_t kChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                       10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                       63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                       14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Draws 48 of the 56 rotated C and D bits for each round's subkey.
constexpr std::uint8_t kChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The shifts add up to 28, one full turn of each half, so after round 16 C and D are back where
// PC-1 left them.
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Eight boxes of 4 rows by 16 columns, stored row after row and read as row * 16 + column.
constexpr std::uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Bit 0 is the most significant bit of byte 0, matching the standard's bit 1. For example, i = 9
// reads block[1] & 0x40.
void Unpack(const TDesBlock& block, Bits64 bits) {
  for (int i = 0; i < 64; ++i) bits[i] = (block[i / 8] >> (7 - i % 8)) & 1;
}

void Pack(const Bits64 bits, TDesBlock& block) {
  // Needed because the loop below only ORs bits in, and Output may hold a previous block.
  block.fill(0);
  for (int i = 0; i < 64; ++i) block[i / 8] |= static_cast<std::uint8_t>(bits[i] << (7 - i % 8));
}

// The tables are 1-based, hence the - 1. Reading and writing cross arrays, so out must not be the
// same storage as in.
template <std::size_t N>
void Permute(const std::uint8_t* in, const std::uint8_t (&table)[N], std::uint8_t* out) {
  for (std::size_t i = 0; i < N; ++i) out[i] = in[table[i] - 1];
}

// The 16 subkeys of 48 bits: PC-1, the left shifts of both 28-bit halves, PC-2.
void KeySchedule(const TDesBlock& key, std::uint8_t subkeys[16][48]) {
  Bits64 keyBits;
  Unpack(key, keyBits);
  std::uint8_t cd[56];
  Permute(keyBits, kChoice1, cd);
  for (int round = 0; round < 16; ++round) {
    for (int shift = 0; shift < kShifts[round]; ++shift) {
      // Rotates C (cd[0..27]) and D (cd[28..55]) left by one each. The first bit of each half is
      // saved before memmove shifts the overlapping range down.
      const std::uint8_t c0 = cd[0], d0 = cd[28];
      std::memmove(cd, cd + 1, 27);
      cd[27] = c0;
      std::memmove(cd + 28, cd + 29, 27);
      cd[55] = d0;
    }
    // PC-2 reads the halves after this round's shifts, so subkey 0 already reflects one rotation.
    Permute(cd, kChoice2, subkeys[round]);
  }
}

// The cipher function f(R, K): expansion, subkey XOR, the S-boxes, permutation P.
void Feistel(const std::uint8_t right[32], const std::uint8_t subkey[48], std::uint8_t out[32]) {
  std::uint8_t expanded[48];
  Permute(right, kExpansion, expanded);
  // The subkey is mixed in after expansion, because both are 48 bits wide.
  for (int i = 0; i < 48; ++i) expanded[i] ^= subkey[i];
  std::uint8_t substituted[32];
  for (int box = 0; box < 8; ++box) {
    const std::uint8_t* six = expanded + 6 * box;
    // The outer two bits of each 6-bit group choose the row and the inner four choose the column.
    // For example, 1,0,1,1,0,1 gives row 3, column 6, index 54, which in box 0 holds 1.
    const int row = six[0] << 1 | six[5];
    const int column = six[1] << 3 | six[2] << 2 | six[3] << 1 | six[4];
    const std::uint8_t value = kSBoxes[box][row * 16 + column];
    // Writes the 4-bit result most significant bit first, so the value 1 becomes 0,0,0,1.
    for (int bit = 0; bit < 4; ++bit) substituted[4 * box + bit] = (value >> (3 - bit)) & 1;
  }
  Permute(substituted, kPermutation, out);
}

}  // namespace

void DES(const TDesBlock& Input, TDesBlock& Output, const TDesBlock& Key, bool Encrypt) {
  // The key schedule is rebuilt on every call; nothing is kept between blocks.
  std::uint8_t subkeys[16][48];
  KeySchedule(Key, subkeys);
  Bits64 inputBits, lr;
  Unpack(Input, inputBits);
  Permute(inputBits, kInitialPermutation, lr);
  std::uint8_t* left = lr;
  std::uint8_t* right = lr + 32;
  for (int round = 0; round < 16; ++round) {
    std::uint8_t f[32];
    // Decryption runs the same rounds with the subkeys in reverse order.
    Feistel(right, subkeys[Encrypt ? round : 15 - round], f);
    for (int i = 0; i < 32; ++i) {
      // The new right half is computed before left is overwritten, because left[i] becomes the old
      // right[i].
      const std::uint8_t next = left[i] ^ f[i];
      left[i] = right[i];
      right[i] = next;
    }
  }
  // The output of the last round is R16 L16: swap the halves before the final permutation.
  std::uint8_t preOutput[64];
  std::memcpy(preOutput, right, 32);
  std::memcpy(preOutput + 32, left, 32);
  Bits64 outputBits;
  Permute(preOutput, kFinalPermutation, outputBits);
  // Pack writes Output last, so Output may be the same object as Input.
  Pack(outputBits, Output);
}
