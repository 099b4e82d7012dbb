// Feeds arbitrary terminal bytes to the input decoder three ways: all at once, in the chunks
// between escape time-outs, and one byte at a time with the same time-outs. Aborts when a call
// makes no progress (consumes nothing yet does not ask for more, or asks for more after a
// time-out), when the way the bytes were cut changes the events, or when the events of a run
// whose time-outs never fell inside a sequence differ from those of the whole input.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/host/terminal/InputDecoder.h"

namespace {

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

bool SameEvents(const std::vector<HostEvent>& a, const std::vector<HostEvent>& b) {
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

// Decodes the front of `pending` as DecodeAvailable does, checking every single call.
void DecodeChecked(InputDecoder& decoder, std::vector<uint8_t>& pending, bool timed_out,
                   std::vector<HostEvent>& out) {
  std::size_t used = 0;
  while (used < pending.size()) {
    const std::span<const uint8_t> rest = std::span(pending).subspan(used);
    const DecodeResult result = decoder.Decode(rest, timed_out);
    if (result.status == DecodeStatus::NeedMore) {
      Require(!timed_out);
      Require(result.consumed == 0);
      break;
    }
    Require(result.consumed >= 1 && result.consumed <= rest.size());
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

// The escape time-out passes after byte i when bit (i mod 64) of the mask is set; it always
// passes after the last byte, as it does once the terminal falls silent.
bool TimeoutAfter(std::size_t i, std::size_t size, uint64_t mask) {
  return i + 1 == size || ((mask >> (i % 64)) & 1) != 0;
}

std::vector<HostEvent> InChunks(std::span<const uint8_t> bytes, uint64_t mask) {
  InputDecoder decoder;
  std::vector<uint8_t> pending;
  std::vector<HostEvent> events;
  std::size_t chunk_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!TimeoutAfter(i, bytes.size(), mask)) continue;
    pending.insert(pending.end(), bytes.begin() + chunk_start, bytes.begin() + i + 1);
    DecodeChecked(decoder, pending, false, events);
    DecodeChecked(decoder, pending, true, events);
    chunk_start = i + 1;
  }
  return events;
}

struct ByteRun {
  std::vector<HostEvent> events;
  bool timeout_inside_sequence = false;
};

// One byte at a time through DecodeAvailable, the way the terminal host calls it.
ByteRun ByteByByte(std::span<const uint8_t> bytes, uint64_t mask) {
  InputDecoder decoder;
  std::vector<uint8_t> pending;
  ByteRun run;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    pending.push_back(bytes[i]);
    decoder.DecodeAvailable(pending, false, run.events);
    if (TimeoutAfter(i, bytes.size(), mask)) {
      if (!pending.empty() && i + 1 < bytes.size()) run.timeout_inside_sequence = true;
      decoder.DecodeAvailable(pending, true, run.events);
      Require(pending.empty());
    }
  }
  for (const HostEvent& event : run.events) CheckEvent(event);
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const uint64_t mask = provider.ConsumeIntegral<uint64_t>();  // taken from the input's end
  const std::vector<uint8_t> bytes = provider.ConsumeRemainingBytes<uint8_t>();

  const std::vector<HostEvent> whole = Whole(bytes);
  const std::vector<HostEvent> chunks = InChunks(bytes, mask);
  const ByteRun single = ByteByByte(bytes, mask);
  // Only where the time-outs fall may change what the bytes mean, never how they were cut.
  Require(SameEvents(chunks, single.events));
  if (!single.timeout_inside_sequence) Require(SameEvents(whole, single.events));
  // Without a time-out inside a sequence, one byte at a time is the same as all at once.
  Require(SameEvents(whole, ByteByByte(bytes, 0).events));
  return 0;
}
