// The questions put to the terminal at start, the answers picked out of what it sends back,
// and the palette sequences that follow from them.
//
// Asked at once: the 16 palette entries (OSC 4), whether a 24-bit colour is kept exactly
// (DECRQSS of SGR), whether synchronized updates are known (DECRQM 2026), the terminal's name
// (XTVERSION) and, last, its primary attributes (DA1), which every terminal answers: its
// answer says that all the others have come. Keys typed meanwhile come mixed with the answers
// and must reach the program in order, so the scanner hands back everything that is not an
// answer. Pure: the terminal host does the writing and the waiting.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "display/terminal/TerminalTraits.h"

// The bytes that ask every question.
std::string StartupQuestions();

class ReplyScanner {
 public:
  // Takes the answers out of `bytes` and appends everything else to `keys`, in order. The
  // start of an answer cut by the end of `bytes` waits for the next call, unless `timed_out`
  // says nothing more came: then it goes to `keys` as it is.
  void Scan(std::span<const uint8_t> bytes, bool timed_out, std::vector<uint8_t>& keys);

  const TerminalAnswers& Answers() const { return answers_; }
  bool Holding() const { return !held_.empty(); }  // the start of an answer waits for more
  // The palette entries as the terminal reported them ("rgb:cdcd/0000/0000"); empty if not.
  const std::array<std::string, 16>& Palette() const { return palette_; }

 private:
  enum class Match { No, Partial, Whole };
  Match MatchAnswer(std::span<const uint8_t> bytes, std::size_t& length);
  void Record(std::string_view answer);

  std::vector<uint8_t> held_;
  TerminalAnswers answers_;
  std::array<std::string, 16> palette_;
};

// Sets the terminal's 16 palette entries to the VGA's colours, in the order of the ANSI
// colour numbers, so that the 16-colour codes draw the PC's colours exactly.
std::string VgaPaletteSequence();

// Gives the terminal its own palette back: every entry reset (OSC 104), then the entries it
// reported set again, so that colours the user had set by hand come back as well.
std::string PaletteRestoreSequence(const std::array<std::string, 16>& reported);
