// Feeds arbitrary terminal bytes to the input decoder: all at once, in the chunks between
// escape time-outs, one byte at a time with the same time-outs, and in reads of random sizes.
// Aborts when a call makes no progress (consumes nothing yet does not ask for more, or asks
// for more after a time-out), when the way the bytes were cut changes the events, when the
// events of a run whose time-outs never fell inside a sequence differ from those of the whole
// input, when a printable character typed after a pause does not come out as itself, and when
// the decoder holds a sequence past kLongestSequence or reads a byte more often than its
// bound allows.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "display/terminal/InputDecoder.h"
#include "platform/host/PcKeys.h"

namespace {

constexpr std::size_t kLargestInput = 64 * 1024;
constexpr uint8_t kEsc = 0x1B;

void Require(bool promise) {
  if (!promise) abort();
}

bool SameEvent(const HostEvent& a, const HostEvent& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case HostEvent::Type::Key:
      return a.key.character == b.key.character && a.key.scan == b.key.scan;
    case HostEvent::Type::Mouse:
      return a.mouse.kind == b.mouse.kind && a.mouse.button == b.mouse.button &&
             a.mouse.column == b.mouse.column && a.mouse.row == b.mouse.row;
    default:
      return true;
  }
}

bool SameEvents(std::span<const HostEvent> a, std::span<const HostEvent> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameEvent(a[i], b[i])) return false;
  }
  return true;
}

void CheckEvent(const HostEvent& event) {
  // The decoder knows nothing of signals: those come from the terminal host itself.
  Require(event.type != HostEvent::Type::Terminate);
  if (event.type == HostEvent::Type::Mouse) {
    Require(event.mouse.column >= 1 && event.mouse.row >= 1);
  }
}

bool IsPrintable(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

bool IsPrintableKey(const HostEvent& event) {
  return event.type == HostEvent::Type::Key && IsPrintable(event.key.character);
}

// Decodes the front of `pending` as DecodeAvailable does, checking every single call, and
// what it read: no more than one byte past what it used, or than what it waits on.
void DecodeChecked(InputDecoder& decoder, std::vector<uint8_t>& pending, bool timed_out,
                   std::vector<HostEvent>& out) {
  std::size_t used = 0;
  while (used < pending.size()) {
    const std::span<const uint8_t> rest = std::span(pending).subspan(used);
    const uint64_t examined_before = decoder.bytes_examined;
    const DecodeResult result = decoder.Decode(rest, timed_out);
    const uint64_t examined = decoder.bytes_examined - examined_before;
    if (result.status == DecodeStatus::NeedMore) {
      Require(!timed_out);
      Require(result.consumed == 0);
      Require(rest.size() < kLongestSequence);
      Require(examined <= rest.size());
      break;
    }
    Require(result.consumed >= 1 && result.consumed <= rest.size());
    Require(examined <= result.consumed + 1);
    if (result.status == DecodeStatus::Event) {
      CheckEvent(result.event);
      out.push_back(result.event);
    }
    used += result.consumed;
  }
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
  if (timed_out) Require(pending.empty());
}

std::vector<HostEvent> Whole(std::span<const uint8_t> bytes) {
  InputDecoder decoder;
  std::vector<uint8_t> pending(bytes.begin(), bytes.end());
  std::vector<HostEvent> events;
  DecodeChecked(decoder, pending, false, events);
  DecodeChecked(decoder, pending, true, events);
  return events;
}

// No sequence can start before the first ESC of a chunk that follows a pause, so each
// printable byte before it is a typed character, and comes out in order as one.
void CheckTypedText(std::span<const uint8_t> chunk, std::span<const HostEvent> events) {
  std::size_t next = 0;
  for (const uint8_t byte : chunk) {
    if (byte == kEsc) return;
    if (!IsPrintable(byte)) continue;
    while (next < events.size() && !IsPrintableKey(events[next])) ++next;
    Require(next < events.size());
    const PcKey typed = CharacterKey(byte);
    Require(events[next].key.character == typed.character && events[next].key.scan == typed.scan);
    ++next;
  }
}

// pauses[i]: the escape time-out passes after byte i.
using Pauses = std::vector<bool>;

// The first 64 bytes pause where the bits of the mask say, later ones at random gaps of up to
// a power of two that the seed chooses, so that a pause can also fall far inside a sequence
// too long to know. The last byte always pauses, as the terminal falls silent.
Pauses PausesFrom(std::size_t size, uint64_t mask, uint32_t seed) {
  Pauses pauses(size, false);
  for (std::size_t i = 0; i < std::min<std::size_t>(size, 64); ++i) {
    pauses[i] = ((mask >> i) & 1) != 0;
  }
  std::minstd_rand random(seed);
  const std::size_t widest = std::size_t{1} << (seed % 13);
  for (std::size_t i = 64 + random() % widest; i < size; i += 1 + random() % widest) {
    pauses[i] = true;
  }
  if (size > 0) pauses[size - 1] = true;
  return pauses;
}

Pauses OnlyAtTheEnd(std::size_t size) {
  Pauses pauses(size, false);
  if (size > 0) pauses[size - 1] = true;
  return pauses;
}

std::vector<HostEvent> InChunks(std::span<const uint8_t> bytes, const Pauses& pauses) {
  InputDecoder decoder;
  std::vector<uint8_t> pending;
  std::vector<HostEvent> events;
  std::size_t chunk_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!pauses[i]) continue;
    const std::span<const uint8_t> chunk = bytes.subspan(chunk_start, i + 1 - chunk_start);
    const std::size_t first_event = events.size();
    pending.insert(pending.end(), chunk.begin(), chunk.end());
    DecodeChecked(decoder, pending, false, events);
    DecodeChecked(decoder, pending, true, events);
    CheckTypedText(chunk, std::span(events).subspan(first_event));
    chunk_start = i + 1;
  }
  return events;
}

// Feeds reads through DecodeAvailable, the way the terminal host calls it, and checks that
// the decoder never holds a sequence past the longest one and reads each byte a bounded number
// of times: twice, plus once for every call it waits through.
class Reads {
 public:
  void Read(std::span<const uint8_t> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    fed_ += bytes.size();
    Decode(false);
  }

  // Returns true when the time-out fell inside a sequence.
  bool TimeOut() {
    const bool inside = !pending_.empty();
    Decode(true);
    Require(pending_.empty());
    return inside;
  }

  std::vector<HostEvent> Events() const {
    for (const HostEvent& event : events_) CheckEvent(event);
    return events_;
  }

 private:
  void Decode(bool timed_out) {
    decoder_.DecodeAvailable(pending_, timed_out, events_);
    Require(pending_.size() < kLongestSequence);
    waited_ += pending_.size();
    Require(decoder_.bytes_examined <= 2 * fed_ + waited_);
  }

  InputDecoder decoder_;
  std::vector<uint8_t> pending_;
  std::vector<HostEvent> events_;
  uint64_t fed_ = 0;
  uint64_t waited_ = 0;
};

struct ByteRun {
  std::vector<HostEvent> events;
  bool timeout_inside_sequence = false;
};

ByteRun ByteByByte(std::span<const uint8_t> bytes, const Pauses& pauses) {
  Reads reads;
  ByteRun run;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    reads.Read(bytes.subspan(i, 1));
    if (!pauses[i]) continue;
    const bool inside = reads.TimeOut();
    if (i + 1 < bytes.size()) run.timeout_inside_sequence |= inside;
  }
  run.events = reads.Events();
  return run;
}

// Reads of random sizes, most of a few bytes and some of a terminal's whole buffer.
std::vector<HostEvent> InRandomReads(std::span<const uint8_t> bytes, uint64_t seed) {
  std::minstd_rand random(static_cast<std::minstd_rand::result_type>(seed));
  Reads reads;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t largest = random() % 4 == 0 ? 4096 : 8;
    const std::size_t size = std::min(bytes.size() - at, 1 + random() % largest);
    reads.Read(bytes.subspan(at, size));
    at += size;
  }
  reads.TimeOut();
  return reads.Events();
}

// Bytes F8 to FE, which no terminal sends (no UTF-8 character starts with them), stand for 2,
// 4, ... 128 more of the byte before them, so that sequences too long to know and floods of
// one key are a few bytes of input away. (Longer runs make most inputs tens of KB, and every
// run far slower.)
std::vector<uint8_t> WithRuns(std::span<const uint8_t> input) {
  std::vector<uint8_t> bytes;
  for (const uint8_t byte : input) {
    if (byte >= 0xF8 && byte <= 0xFE && !bytes.empty()) {
      const std::size_t run = std::size_t{2} << (byte - 0xF8);
      bytes.insert(bytes.end(), std::min(run, kLargestInput - bytes.size()), bytes.back());
    } else {
      bytes.push_back(byte);
    }
    if (bytes.size() >= kLargestInput) break;
  }
  return bytes;
}

}  // namespace

// Inputs of up to 64 KB unless the command line says otherwise: floods of that size (35,000
// ESC bytes) once overflowed the decoder's stack.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static char max_len[] = "-max_len=65536";
  static std::vector<char*> arguments(*argv, *argv + *argc);
  for (char* argument : arguments) {
    if (std::string_view(argument).starts_with("-max_len=")) return 0;
  }
  arguments.push_back(max_len);
  *argc = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  *argv = arguments.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  // Taken from the input's end, so that its bytes stay the decoder's input as they mutate.
  const uint64_t mask = provider.ConsumeIntegral<uint64_t>();
  const uint32_t seed = provider.ConsumeIntegral<uint32_t>();
  const std::vector<uint8_t> bytes = WithRuns(provider.ConsumeRemainingBytes<uint8_t>());
  const Pauses pauses = PausesFrom(bytes.size(), mask, seed);

  const std::vector<HostEvent> whole = Whole(bytes);
  const std::vector<HostEvent> chunks = InChunks(bytes, pauses);
  const ByteRun single = ByteByByte(bytes, pauses);
  // Only where the time-outs fall may change what the bytes mean, never how they were cut.
  Require(SameEvents(chunks, single.events));
  if (!single.timeout_inside_sequence) Require(SameEvents(whole, single.events));
  // Without a time-out inside a sequence, one byte at a time or in any reads is the same as
  // all at once.
  Require(SameEvents(whole, ByteByByte(bytes, OnlyAtTheEnd(bytes.size())).events));
  Require(SameEvents(whole, InRandomReads(bytes, seed)));
  return 0;
}
