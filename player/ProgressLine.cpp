/*
 * Turns a snapshot of a play into its status line by building everything around the file's name
 * first, measuring that, and giving the name what is left of the width. Widths count UTF-8
 * characters, not bytes, so that a cut never splits one. No function here keeps state between
 * calls.
 */
#include "player/ProgressLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "player/VocListing.h"

namespace {

constexpr std::size_t kShortestName = 12;
constexpr std::string_view kCutMark = "...";

std::string RateText(double rate_hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f Hz", rate_hz);
  return text;
}

// What the interpreter is playing: the block, its rate and codec ("mono" goes without saying).
std::string BlockText(const VocPlayer& player) {
  // The number is the block's type, not its place in the file: silence from a type 3 block reads
  // "block 3: silence ...".
  const std::string block = "block " + std::to_string(player.block_type) + ": ";
  switch (player.run) {
    case VocPlayer::Run::Sound:
      return block + RateText(player.sound_format.rate_hz) + " " +
             std::string(VocCodecName(player.codec)) +
             (player.sound_format.channels == 2 ? " stereo" : "");
    case VocPlayer::Run::Silence:
      return block + "silence " + RateText(player.silence_format.rate_hz);
    case VocPlayer::Run::None:
      break;
  }
  return "";
}

std::string RepeatText(const VocPlayer& player) {
  if (!player.repeat_active) return "";
  const std::string pass = "pass " + std::to_string(player.repeat_pass);
  if (player.repeat_endless) return pass + " of endless";
  // The total is worked out from what is left: on pass 2 with 3 passes to go this gives "pass
  // 2/5".
  return pass + "/" + std::to_string(player.repeat_pass + player.repeat_passes_left);
}

// Skips UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts once.
std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

// The last `keep` characters of `name` behind the cut mark.
std::string NameEnd(const std::string& name, std::size_t keep) {
  std::size_t start = name.size();
  for (std::size_t kept = 0; start > 0 && kept < keep;) {
    --start;
    kept += (static_cast<unsigned char>(name[start]) & 0xC0) != 0x80;
  }
  return std::string(kCutMark) + name.substr(start);
}

}  // namespace

std::string PlayTimeText(double seconds) {
  // Rounding down keeps the shown time from running ahead: 59.96 s is 599 tenths and shows as
  // 0:59.9. Negative time shows as zero.
  const auto tenths = static_cast<long long>(std::floor(std::max(0.0, seconds) * 10));
  const long long whole = tenths / 10;
  char text[40];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld", whole / 3600, whole / 60 % 60,
                  whole % 60, tenths % 10);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", whole / 60, whole % 60, tenths % 10);
  }
  return text;
}

std::string ProgressText(const PlayProgress& progress, int columns) {
  std::string rest = "  " + PlayTimeText(progress.played_seconds);
  if (progress.total.endless) {
    rest += " / endless";
  } else if (progress.total.known) {
    rest += " / " + PlayTimeText(progress.total.seconds);
  }
  if (progress.paused) rest += "  paused";
  for (const std::string& part : {BlockText(progress.player), RepeatText(progress.player)}) {
    if (!part.empty()) rest += "  " + part;
  }
  std::string head;
  if (progress.count > 1) {
    head = std::to_string(progress.number) + "/" + std::to_string(progress.count) + " ";
  }
  const std::size_t width = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
  const std::size_t others = Characters(head) + Characters(rest);
  std::string name = progress.name;
  if (others + Characters(name) > width && Characters(name) > kShortestName) {
    // The mark counts as part of the name: with a width of 79 and 50 taken, room is 29, so 26
    // characters stay behind "...". The lower bound of 12 also keeps the subtraction from wrapping
    // below zero.
    const std::size_t room = width > others ? width - others : 0;
    name = NameEnd(name, std::max(kShortestName, room) - kCutMark.size());
  }
  std::string line = head + name + rest;
  // The terminal cuts what is left over; the cut here keeps whole characters.
  std::size_t shown = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A new character starts at this byte, so cutting here leaves the one before it complete;
    // width 0 leaves an empty line.
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 && ++shown > width) {
      line.resize(i);
      break;
    }
  }
  return line;
}
