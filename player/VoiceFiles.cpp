/*
 * Opens voice files and streams and feeds the player from a window that slides over their blocks.
 * Open reads the header first; from then on Fill brings the window up to date in a fixed order:
 * Plan decides, MoveTo drops or skips, ReadAhead reads, Publish counts what came and SetWindowOf
 * shows it to the player. Window positions (start_, wanted_from, run_pos) count from the first
 * block, while reads from file_ take offsets of the file, so header_.first_block is added in
 * between. List and TimeLeft read through buffers of their own and leave the window alone.
 */
#include "player/VoiceFiles.h"

#include <algorithm>

namespace {

constexpr std::size_t kHeaderBytes = 26;
constexpr std::size_t kCacheBytes = 64 << 10;
constexpr std::size_t kWalkWindowBytes = 64 << 10;
// A probe reads this much of a file's blocks first (a run may name hundreds of files, each
// probed before the first plays), then more, up to the window's whole capacity, only when its
// first sound lies further in.
constexpr std::size_t kProbeBytes = 4 << 10;
constexpr std::size_t kLongProbeBytes = 64 << 10;
// A stream is waited for in slices of this, with the player's keys and signals looked at
// between them.
constexpr uint64_t kWaitSliceMicros = 100'000;

}  // namespace

std::string ReadFailure(HostError error) {
  switch (error) {
    case HostError::NotFound:
      return "no such file";
    case HostError::NotDirectory:
      return "no such file (a directory of its path is a file)";
    case HostError::IsDirectory:
      return "a directory, not a voice file";
    case HostError::Denied:
      return "cannot be read (no permission)";
    default:
      return "cannot be read (input/output error)";
  }
}

std::unique_ptr<VoiceInput> VoiceInput::Open(const std::string& path,
                                             const KeepWaiting& keep_waiting, std::string& reason) {
  auto input = std::make_unique<VoiceInput>();
  const HostError error = input->file_.Open(path);
  if (error != HostError::None) {
    reason = path == "-" && error == HostError::Denied
                 ? "standard input is a terminal, not a voice file"
                 : ReadFailure(error);
    return nullptr;
  }
  input->capacity_ = input->Seekable() ? kSeekableWindowBytes : kStreamWindowBytes;
  // Left uninitialised: length_ says how many of its bytes have been read.
  input->window_ = std::make_unique_for_overwrite<uint8_t[]>(input->capacity_);
  if (!input->ReadHeader(keep_waiting, reason)) return nullptr;
  return input;
}

// The header's bytes up to the first block; a stream's are read and kept, so that the window
// starts at the first block.
bool VoiceInput::ReadHeader(const KeepWaiting& keep_waiting, std::string& reason) {
  // Works in rounds: with a first block at byte 40, the first round reads 26 bytes and learns of
  // the 40, the second reads 14 more and passes.
  std::size_t wanted = kHeaderBytes;
  std::optional<VocHeader> header;
  while (!header) {
    while (header_bytes_.size() < wanted) {
      uint8_t chunk[4096];
      const std::size_t count = std::min(sizeof chunk, wanted - header_bytes_.size());
      bool at_end = false;
      HostError error = HostError::None;
      const std::size_t got =
          file_.Read(header_bytes_.size(), {chunk, count}, kWaitSliceMicros, at_end, error);
      if (error != HostError::None) {
        reason = ReadFailure(error);
        return false;
      }
      header_bytes_.insert(header_bytes_.end(), chunk, chunk + got);
      // The end is tested first, so that a stream which has finished is not reported as stopped;
      // keep_waiting is asked after a slice that brought nothing.
      if (at_end) break;
      if (got == 0 && keep_waiting && !keep_waiting()) {
        reason = "ended before its header came";
        return false;
      }
    }
    // A stream's first block may lie past what has been read yet: its size is unknown.
    const bool stream_goes_on = !Seekable() && header_bytes_.size() == wanted;
    // A stream that ended short of `wanted` is measured by the bytes it gave, so that
    // ReadVocHeader itself can refuse it.
    const std::size_t size = Seekable()       ? file_.Size()
                             : stream_goes_on ? SIZE_MAX
                                              : header_bytes_.size();
    header = ReadVocHeader(header_bytes_, size, reason);
    if (!header) return false;
    if (header->first_block <= header_bytes_.size()) break;
    // Without this, a seekable file that ends before the size it gave would send the loop round
    // again without end.
    if (wanted == header->first_block) {  // read up to it, and the file ended before
      reason = "damaged: its header puts the first block past its end";
      return false;
    }
    wanted = header->first_block;
    header.reset();
  }
  header_ = *header;
  header_bytes_.resize(header_.first_block);
  ended_ = Seekable() && file_.Size() <= header_.first_block;
  return true;
}

void VoiceInput::SetWindowOf(VocPlayer& player) const {
  // A view into window_, not a copy: after MoveTo or Publish it no longer matches, and this has to
  // run again before the player reads on.
  player.data = {window_.get(), length_};
  player.data_start = start_;
  player.data_open = !ended_;
}

bool VoiceInput::MoveTo(std::size_t from, std::string& error) {
  // A move within the window keeps its tail: going to 1200 in a window at 1000 with 500 bytes
  // drops 200 and moves 300 to the front. Going to 1500, its very end, leaves it empty with
  // nothing to skip.
  if (from >= start_ && from <= start_ + length_) {
    const std::size_t dropped = from - start_;
    // To a lower address: std::copy moves overlapping bytes correctly that way.
    std::copy(window_.get() + dropped, window_.get() + length_, window_.get());
    length_ -= dropped;
    start_ = from;
    return true;
  }
  if (from < start_ && !Seekable()) {
    error = "a repeat goes back more than " + std::to_string(kStreamWindowBytes >> 20) +
            " MB, further than a stream can be kept to go back over";
    return false;
  }
  if (Seekable()) {
    ended_ = false;  // read again from `from` on
  } else {
    // The gap still has to be read and thrown away: going from a window that ends at 1500 to 2000
    // adds 500, on top of what an earlier move left.
    skip_ += from - (start_ + length_);
  }
  start_ = from;
  length_ = 0;
  return true;
}

// Changes none of the object's counts: new bytes go behind length_, where the player's view does
// not reach, and Publish makes them part of the window.
WindowRead VoiceInput::ReadAhead(std::size_t until, uint64_t wait_micros, std::string& error) {
  until = std::min(until, start_ + capacity_);
  WindowRead read;
  read.ended = ended_;
  for (uint64_t skipped = 0; !read.ended && skipped < skip_;) {
    uint8_t chunk[4096];
    HostError failure = HostError::None;
    // start_ is already the target and the window is empty while skipping, so the stream stands
    // skip_ bytes before it: target 2000, skip_ 500 and 200 skipped gives 1700, counted from the
    // first block.
    const uint64_t stream_at = header_.first_block + start_ + length_ - skip_ + skipped;
    const std::size_t got =
        file_.Read(stream_at, {chunk, std::min<uint64_t>(sizeof chunk, skip_ - skipped)},
                   wait_micros, read.ended, failure);
    if (failure != HostError::None) error = ReadFailure(failure);
    read.skipped = skipped += got;
    // Nothing may go into the window until the gap is fully skipped, or later bytes would stand at
    // wrong positions.
    if (got == 0) return read;
  }
  while (!read.ended && start_ + length_ + read.bytes < until) {
    HostError failure = HostError::None;
    const std::size_t end = length_ + read.bytes;
    const std::size_t got =
        file_.Read(header_.first_block + start_ + end, {window_.get() + end, until - start_ - end},
                   wait_micros, read.ended, failure);
    if (failure != HostError::None) {
      error = ReadFailure(failure);
      break;
    }
    read.bytes += got;
    if (got == 0) break;
    wait_micros = 0;  // what a stream has now, without waiting again
  }
  return read;
}

void VoiceInput::Publish(const WindowRead& read) {
  // The counts hold for start_ and length_ as they were during the read, so this must run before
  // another ReadAhead or MoveTo.
  skip_ -= read.skipped;
  length_ += read.bytes;
  ended_ = read.ended;
}

// `offset` counts from the file's start, header included, and the span returned lasts until a
// later call refills the cache.
std::span<const uint8_t> VoiceInput::ReadAt(uint64_t offset, std::size_t count) {
  const bool cached = offset >= cache_offset_ && offset + count <= cache_offset_ + cache_.size();
  if (!cached) {
    cache_.resize(std::max(kCacheBytes, count));
    bool at_end = false;
    HostError error = HostError::None;
    cache_.resize(file_.Read(offset, cache_, 0, at_end, error));
    cache_offset_ = offset;
  }
  const std::size_t from = std::min<std::size_t>(offset - cache_offset_, cache_.size());
  return std::span<const uint8_t>(cache_).subspan(from, std::min(count, cache_.size() - from));
}

std::size_t VocReadOffset(const VocPlayer& player) {
  return player.run == VocPlayer::Run::Sound ? player.run_pos : player.next_block;
}

WindowPlan VoiceInput::Plan(const VocPlayer& player) const {
  WindowPlan plan;
  const bool waiting = player.wanted_to != 0;
  const std::size_t reading = VocReadOffset(player);
  // A stream keeps what a repeat goes back to; a seekable file keeps it while it fits beside
  // the read-ahead, and reads it again otherwise.
  std::size_t lowest = VocLowestNeeded(player);
  if (Seekable() && reading - lowest + kAheadBytes > capacity_) lowest = reading;
  if (waiting) lowest = std::min(lowest, player.wanted_from);
  // Up to kAheadBytes of used data may stay in front, which saves copying the window's tail at
  // each small step forward.
  plan.move = lowest < start_ || lowest > start_ + length_ || lowest - start_ > kAheadBytes;
  plan.move_to = lowest;
  const std::size_t start = plan.move ? lowest : start_;
  const std::size_t needed = waiting ? player.wanted_to : 0;
  if (needed > start + capacity_) {
    plan.error = Seekable() ? "a block is larger than the " + std::to_string(capacity_ >> 10) +
                                  " KB the player reads at once"
                            : "a repeat goes back more than " + std::to_string(capacity_ >> 20) +
                                  " MB, further than a stream can be kept to go back over";
  }
  plan.until = std::min(std::max(reading + kAheadBytes, needed), start + capacity_);
  return plan;
}

// `error` has to come in empty, since the result is whether it still is. A refused plan or move
// returns with the window unchanged.
bool VoiceInput::Fill(VocPlayer& player, uint64_t wait_micros, std::string& error) {
  const WindowPlan plan = Plan(player);
  if (!plan.error.empty()) {
    error = plan.error;
    return false;
  }
  if (plan.move && !MoveTo(plan.move_to, error)) return false;
  Publish(ReadAhead(plan.until, wait_micros, error));
  // Done after a failed read too: MoveTo may have shifted the bytes, and those read before the
  // failure are in the window.
  SetWindowOf(player);
  return error.empty();
}

VocListing VoiceInput::List() {
  const VocFileReader read = [this](std::size_t at, std::size_t count) {
    return ReadAt(at, count);
  };
  return ListVocBlocks(read, file_.Size(), header_);
}

VocTime VoiceInput::TimeLeft(VocPlayer player) {
  walk_window_.resize(kWalkWindowBytes);
  const uint64_t data_size = file_.Size() - std::min<uint64_t>(file_.Size(), header_.first_block);
  const VocWindowLoader load = [this, data_size](VocPlayer& walker) {
    if (walker.wanted_to - walker.wanted_from > walk_window_.size()) {
      walk_window_.resize(walker.wanted_to - walker.wanted_from);
    }
    bool at_end = false;
    HostError error = HostError::None;
    const std::size_t got =
        file_.Read(header_.first_block + walker.wanted_from, walk_window_, 0, at_end, error);
    if (error != HostError::None) return false;
    walker.data = {walk_window_.data(), got};
    walker.data_start = walker.wanted_from;
    walker.data_open = walker.wanted_from + got < data_size;
    // A sound block cut short by the file's end counts what the file holds of it.
    walker.run_end = std::min<std::size_t>(walker.run_end, data_size);
    return true;
  };
  // An empty window marked open makes the walk ask `load` for its first bytes rather than take the
  // data as ended.
  player.data = {};
  player.data_start = VocLowestNeeded(player);
  player.data_open = true;
  player.run_end = std::min<std::size_t>(player.run_end, data_size);
  return VocTimeLeft(player, load);
}

VocTime VoiceInput::Time() {
  VocPlayer player;
  StartVocPlayer(player, {});
  return TimeLeft(player);
}

std::optional<std::vector<uint8_t>> VoiceInput::ReadWhole(std::size_t largest,
                                                          const KeepWaiting& keep_waiting,
                                                          std::string& reason) {
  // The header's bytes are taken already, and bytes.size() is the next offset to read; on a stream
  // this has to run before a Fill takes data into the window.
  std::vector<uint8_t> bytes = header_bytes_;
  uint8_t chunk[1 << 16];
  while (true) {
    bool at_end = false;
    HostError error = HostError::None;
    const std::size_t got = file_.Read(bytes.size(), chunk, kWaitSliceMicros, at_end, error);
    if (error != HostError::None) {
      reason = ReadFailure(error);
      return std::nullopt;
    }
    if (bytes.size() + got > largest) {
      reason = "longer than " + std::to_string(largest >> 20) +
               " MB: a stream is listed from memory (list the file itself instead)";
      return std::nullopt;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (at_end) return bytes;
    if (got == 0 && keep_waiting && !keep_waiting()) {
      reason = "the listing was stopped";
      return std::nullopt;
    }
  }
}

std::optional<VocFormat> ProbeVocPlayFormat(const std::string& path) {
  HostEntry entry;
  // Only a regular file: opening a pipe or a device here would take bytes its play needs.
  if (StatHostPath(path, entry) != HostError::None || entry.is_directory) return std::nullopt;
  std::string reason;
  const std::unique_ptr<VoiceInput> input = VoiceInput::Open(path, {}, reason);
  if (!input || !input->Seekable()) return std::nullopt;
  for (const std::size_t until : {kProbeBytes, kLongProbeBytes, input->Capacity()}) {
    // Each round reads on from the last, as ReadAhead starts behind what the window holds; nothing
    // moves the window here, so `until` counts from the first block.
    input->Publish(input->ReadAhead(until, 0, reason));
    if (!reason.empty()) return std::nullopt;
    VocPlayer probe;
    StartVocPlayer(probe, {});
    input->SetWindowOf(probe);
    if (input->Ended()) return VocPlayFormat(probe);
    if (const std::optional<VocFormat> first = FirstVocFormat(probe)) return first;
  }
  // No sound within the window's capacity gives the same answer as a file that cannot be opened.
  return std::nullopt;
}
