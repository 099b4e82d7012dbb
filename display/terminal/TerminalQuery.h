// The questions put to the terminal at start, the answers picked out of what it sends back,
// and the palette sequences that follow from them.
//
// Asked at once: the 16 palette entries (OSC 4), whether a 24-bit colour is kept exactly
// (DECRQSS of SGR), whether synchronized updates are known (DECRQM 2026), the terminal's name
// (XTVERSION) and, last, its primary attributes (DA1), which every terminal answers: its
// answer says that all the others have come. Keys typed meanwhile come mixed with the answers
// and must reach the program in order, so the scanner hands back everything that is not an
// answer. Pure: the terminal host does the writing, TerminalInput (TerminalInput.h) the waiting.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "display/terminal/TerminalTraits.h"

// The bytes that ask every question.
std::string StartupQuestions();

// Picks the answers out of the input while they are awaited. An answer begins with one of the
// answers' starts (OSC 4, DCS 1 $ r, DCS 0 $ r, DCS > |, CSI ?) and is taken out whole however
// the reads cut it: a string up to BEL, ST or (as rxvt-unicode ends it) an ESC followed by
// anything but a backslash; CSI ? up to its final byte. A byte that cannot be in the answer
// (a control, say) ends it there, and is read again as input. Bytes that only begin a start
// are held until the next byte tells; a held ESC stays held however long the next byte takes,
// so that an answer cut right after its ESC by a slow link is still an answer.
class ReplyScanner {
 public:
  // Takes the answers out of `bytes` and appends everything else to `keys`, in order. Returns
  // how many of the bytes appended had been held from an earlier call (at the front of them).
  std::size_t Scan(std::span<const uint8_t> bytes, std::vector<uint8_t>& keys);
  // No more answers are awaited. An answer still unfinished is dropped, unless all it lacks is
  // what would follow its final ESC; bytes held that only begin a start (a lone ESC, ESC ])
  // were keys and go to `keys`.
  void Close(std::vector<uint8_t>& keys);

  const TerminalAnswers& Answers() const { return answers_; }
  bool Holding() const { return state_ != State::Ground; }
  bool HoldsLoneEscape() const { return state_ == State::Start && held_.size() == 1; }
  // The palette entries as the terminal reported them ("rgb:cdcd/0000/0000"); empty if not.
  const std::array<std::string, 16>& Palette() const { return palette_; }

 private:
  enum class State { Ground, Start, String, StringEscape, ControlSequence };
  void Keep(uint8_t byte);
  void Finish();   // the answer is whole: what it says is recorded
  void Abandon();  // the answer, or the start held, is dropped
  void Record(std::string_view answer);

  State state_ = State::Ground;
  std::string held_;       // the start held, or the answer so far (at most its longest)
  bool overlong_ = false;  // the answer outgrew every real one: it is dropped when it ends
  TerminalAnswers answers_;
  std::array<std::string, 16> palette_;
};

// Sets the terminal's 16 palette entries to the VGA's colours, in the order of the ANSI
// colour numbers, so that the 16-colour codes draw the PC's colours exactly.
std::string VgaPaletteSequence();

// Gives the terminal its own palette back: every entry reset (OSC 104), then the entries it
// reported set again, so that colours the user had set by hand come back as well.
std::string PaletteRestoreSequence(const std::array<std::string, 16>& reported);
