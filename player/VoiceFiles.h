// A voice file named on the command line ("-": standard input), read as it plays: its header
// first, then a window of its blocks that moves along with the play. Memory stays bounded
// whatever the file's size: a seekable file keeps only what is about to play, and goes back
// to a repeat's start by reading it again; a stream (a pipe) keeps what a running repeat will
// go back to, up to a bound, and beyond it the play of that file ends with a reason.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/host/files/InputFile.h"
#include "platform/sound/VocPlayer.h"
#include "player/VocListing.h"
#include "player/VocTime.h"

// What a window must become for a player: moved to start at `move_to`, and read up to `until`;
// or why it cannot hold what the player needs.
struct WindowPlan {
  bool move = false;
  std::size_t move_to = 0;
  std::size_t until = 0;
  std::string error;
};

// What ReadAhead read: bytes after the window, a stream's bytes passed over before them, and
// whether the file's end came.
struct WindowRead {
  std::size_t bytes = 0;
  uint64_t skipped = 0;
  bool ended = false;
};

// The offset the player reads next.
std::size_t VocReadOffset(const VocPlayer& player);

// Called while a read waits for a stream; false ends the wait (a key or signal to act on).
using KeepWaiting = std::function<bool()>;

class VoiceInput {
 public:
  // The bytes a window holds at most: a seekable file's, and a stream's, which also keeps what
  // a repeat goes back to.
  static constexpr std::size_t kSeekableWindowBytes = std::size_t{2} << 20;
  static constexpr std::size_t kStreamWindowBytes = std::size_t{8} << 20;
  // How far ahead of the play the window is filled.
  static constexpr std::size_t kAheadBytes = std::size_t{512} << 10;

  // The file at `path` with its header read, or none with a one-line reason it cannot be
  // played ("no such file", "not a voice file (...)").
  static std::unique_ptr<VoiceInput> Open(const std::string& path, const KeepWaiting& keep_waiting,
                                          std::string& reason);

  const VocHeader& Header() const { return header_; }
  bool Seekable() const { return file_.Seekable(); }
  uint64_t FileSize() const { return file_.Size(); }

  // The window, in offsets of the voice data (the blocks after the header).
  void SetWindowOf(VocPlayer& player) const;
  std::size_t WindowStart() const { return start_; }
  std::size_t WindowEnd() const { return start_ + length_; }
  bool Ended() const { return ended_; }

  // The window `player` needs next: what it waits for, and what lies ahead of it.
  WindowPlan Plan(const VocPlayer& player) const;
  // Plan, MoveTo, ReadAhead and Publish at once, for a player nothing else reads the window for;
  // false with `error` when what it needs cannot be read.
  bool Fill(VocPlayer& player, uint64_t wait_micros, std::string& error);

  // Moves the window to start at `from`, keeping what it holds from there; call while nothing
  // reads the window. False with `error` when a stream would have to go back.
  bool MoveTo(std::size_t from, std::string& error);
  // The most the window can reach from its start.
  std::size_t Capacity() const { return capacity_; }
  // Reads past the window's end, up to `until` (within its capacity), into memory that is not
  // part of the window yet, and changes nothing that the window's readers see: safe while the
  // window is read. What it read goes into the window with Publish.
  WindowRead ReadAhead(std::size_t until, uint64_t wait_micros, std::string& error);
  void Publish(const WindowRead& read);

  // The listing of the blocks of a seekable file, read from their heads.
  VocListing List();
  // A stream's bytes from its start to its end, for --info, when they are no more than
  // `largest`; none with `reason` otherwise.
  std::optional<std::vector<uint8_t>> ReadWhole(std::size_t largest,
                                                const KeepWaiting& keep_waiting,
                                                std::string& reason);
  // What is left to play from where `player` (a copy) stands, reading the blocks it needs at
  // their offsets; for a seekable file only.
  VocTime TimeLeft(VocPlayer player);
  VocTime Time();

 private:
  std::span<const uint8_t> ReadAt(uint64_t offset, std::size_t count);
  bool ReadHeader(const KeepWaiting& keep_waiting, std::string& reason);

  InputFile file_;
  VocHeader header_;
  std::vector<uint8_t> header_bytes_;  // the file up to its first block
  std::unique_ptr<uint8_t[]> window_;
  std::size_t capacity_ = 0;
  std::size_t start_ = 0;
  std::size_t length_ = 0;
  bool ended_ = false;
  uint64_t skip_ = 0;  // bytes of a stream to pass over before the window's end
  // A cache for the walks over a seekable file's blocks.
  std::vector<uint8_t> cache_;
  uint64_t cache_offset_ = 0;
  std::vector<uint8_t> walk_window_;
};

// The format a play of the regular file at `path` starts in (VocPlayFormat of its data), read
// from its first blocks without decoding; none for what is not a regular voice file, and for a
// file whose first sound lies further in than a window of it.
std::optional<VocFormat> ProbeVocPlayFormat(const std::string& path);

// A stream's voice data read whole for --info, up to this much.
inline constexpr std::size_t kLargestListedStream = std::size_t{64} << 20;

// The reason, in words, for a file that cannot be read.
std::string ReadFailure(HostError error);
