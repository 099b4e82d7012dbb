// The one writer of Creative Voice files for the tests and benchmarks: the header and each block
// type, so that a test builds exactly the file it needs, damaged ones included (a file without
// its end block is a list of blocks without EndBlock()). Deterministic sample data and the card's
// ADPCM are in VocWriter.cpp.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void PutLe(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline Bytes VocHeader(uint16_t version = 0x010A, uint16_t first_block = 26) {
  const std::string magic = "Creative Voice File\x1A";
  Bytes out(magic.begin(), magic.end());
  PutLe(out, first_block, 2);
  PutLe(out, version, 2);
  PutLe(out, (0x1233 - version) & 0xFFFF, 2);
  return out;
}

inline Bytes Block(uint8_t type, const Bytes& body) {
  Bytes out{type};
  PutLe(out, static_cast<uint32_t>(body.size()), 3);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes SoundBlock(uint8_t time_constant, uint8_t pack, const Bytes& samples) {
  Bytes body{time_constant, pack};
  body.insert(body.end(), samples.begin(), samples.end());
  return Block(1, body);
}

inline Bytes MoreSoundBlock(const Bytes& samples) { return Block(2, samples); }

inline Bytes SilenceBlock(uint16_t period, uint8_t time_constant) {
  Bytes body;
  PutLe(body, period, 2);
  body.push_back(time_constant);
  return Block(3, body);
}

inline Bytes WordBlock(uint8_t type, uint16_t value) {
  Bytes body;
  PutLe(body, value, 2);
  return Block(type, body);
}
inline Bytes MarkerBlock(uint16_t value) { return WordBlock(4, value); }
inline Bytes RepeatBlock(uint16_t count) { return WordBlock(6, count); }
inline Bytes RepeatEndBlock() { return Block(7, {}); }
inline Bytes TextBlock(const std::string& text) {
  Bytes body(text.begin(), text.end());
  body.push_back(0);
  return Block(5, body);
}

inline Bytes ExtendedBlock(uint16_t time_constant, uint8_t pack, uint8_t mode) {
  Bytes body;
  PutLe(body, time_constant, 2);
  body.push_back(pack);
  body.push_back(mode);
  return Block(8, body);
}

inline Bytes NewSoundBlock(uint32_t rate_hz, uint8_t bits, uint8_t channels, uint16_t format,
                           const Bytes& samples) {
  Bytes body;
  PutLe(body, rate_hz, 4);
  body.push_back(bits);
  body.push_back(channels);
  PutLe(body, format, 2);
  PutLe(body, 0, 4);
  body.insert(body.end(), samples.begin(), samples.end());
  return Block(9, body);
}

inline Bytes EndBlock() { return {0}; }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A whole file: the header, then the blocks.
inline Bytes VocFile(std::initializer_list<Bytes> blocks, uint16_t version = 0x0114) {
  Bytes out = VocHeader(version);
  for (const Bytes& block : blocks) out.insert(out.end(), block.begin(), block.end());
  return out;
}

// Deterministic test data: a sine of `cycles_per_sample` cycles per sample, 8-bit unsigned.
Bytes SineU8(std::size_t samples, double cycles_per_sample, double amplitude = 100);
Bytes RandomBytes(std::size_t count, uint32_t seed);
// The card's ADPCM for 8-bit unsigned `signal`: its first sample as the reference byte, then
// for each byte the codes that follow the signal most closely.
Bytes EncodeAdpcm(uint8_t pack, const Bytes& signal);
