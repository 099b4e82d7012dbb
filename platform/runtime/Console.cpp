#include "platform/runtime/Console.h"

#include <algorithm>

#include "platform/bios/Display.h"
#include "platform/bios/Keyboard.h"
#include "platform/machine/EventPump.h"
#include "platform/machine/MachineParts.h"
#include "platform/machine/MachineState.h"
#include "platform/runtime/Speaker.h"

namespace {

constexpr std::size_t kReadLineMax = 126;

// The run-time's own state: the text attribute, the scan code that the next ReadKey returns
// after the 0 of an extended key, and the PC speaker's tone (kept, never sounded).
struct ConsoleState {
  uint8_t text_attr = 0x07;
  int pending_scan = -1;
  uint16_t speaker_hertz = 0;
};

ConsoleState console;

DisplayState& Video() { return Display(); }

void ScrollUp() {
  auto& page = Video().page;
  std::copy(page.begin() + kColumns * 2, page.end(), page.begin());
  for (int column = 0; column < kColumns; ++column) {
    PutCell(column, kRows - 1, ' ', console.text_attr);
  }
  Video().changed = true;
}

void SetCursor(int column, int row) {
  DisplayState& video = Video();
  video.cursor_column = static_cast<uint8_t>(column);
  video.cursor_row = static_cast<uint8_t>(row);
  video.changed = true;
}

void LineFeed() {
  int row = Video().cursor_row + 1;
  if (row >= kRows) {
    ScrollUp();
    row = kRows - 1;
  }
  SetCursor(Video().cursor_column, row);
}

void PutCharacter(uint8_t character) {
  DisplayState& video = Video();
  switch (character) {
    case '\r':
      SetCursor(0, video.cursor_row);
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (video.cursor_column > 0) SetCursor(video.cursor_column - 1, video.cursor_row);
      return;
    case '\a':
      return;  // the console's bell is not shown
    default:
      break;
  }
  // A cursor left outside the screen by the BIOS is brought back, as the console does.
  int column = std::min<int>(video.cursor_column, kColumns - 1);
  int row = std::min<int>(video.cursor_row, kRows - 1);
  PutCell(column, row, character, console.text_attr);
  if (++column >= kColumns) {
    SetCursor(0, row);
    LineFeed();
  } else {
    SetCursor(column, row);
  }
}

void Echo(std::string_view text) {
  for (char c : text) PutCharacter(static_cast<uint8_t>(c));
}

void EraseTyped(std::string& line, std::size_t count) {
  for (; count > 0 && !line.empty(); --count) {
    line.pop_back();
    Echo("\b \b");
  }
}

}  // namespace

void ClrScr() {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      PutCell(column, row, ' ', console.text_attr);
    }
  }
  SetCursor(0, 0);
}

void GotoXY(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  SetCursor(column - 1, row - 1);
}

int WhereX() { return Video().cursor_column + 1; }
int WhereY() { return Video().cursor_row + 1; }

void TextColor(uint8_t colour) {
  uint8_t& attr = console.text_attr;
  attr = static_cast<uint8_t>((attr & 0x70) | (colour & 0x8F));
}

void TextBackground(uint8_t colour) {
  uint8_t& attr = console.text_attr;
  attr = static_cast<uint8_t>((attr & 0x8F) | ((colour & 0x07) << 4));
}

void ConsoleWrite(std::string_view text) {
  Host().ConsoleOutput(text);
  Echo(text);
}

void ConsoleWriteLine(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWrite("\r\n");
}

uint8_t ConsoleWindowBottom() { return kRows - 1; }

std::string ConsoleReadLine() {
  std::string line;
  for (;;) {
    char key = ReadKey();
    if (key == 0) {
      ReadKey();  // extended keys do not edit the line
      continue;
    }
    uint8_t code = static_cast<uint8_t>(key);
    if (code == '\r') break;
    if (code == '\b') {
      EraseTyped(line, 1);
    } else if (code == 27) {
      EraseTyped(line, line.size());
    } else if (code >= ' ' && line.size() < kReadLineMax) {
      line.push_back(key);
      Echo(std::string_view(&key, 1));
    }
  }
  Host().ConsoleOutput(line);
  ConsoleWrite("\r\n");
  return line;
}

bool KeyPressed() {
  if (console.pending_scan < 0 && !KeyWaiting()) PollMachine(PollFor::Key);
  const bool pressed = console.pending_scan >= 0 || KeyWaiting();
  if (pressed) PollAnswered();
  return pressed;
}

char ReadKey() {
  if (console.pending_scan >= 0) {
    char scan = static_cast<char>(console.pending_scan);
    console.pending_scan = -1;
    return scan;
  }
  WaitForKey();
  PcKey key = *TakeKey();
  if (key.character == 0) console.pending_scan = key.scan;
  return static_cast<char>(key.character);
}

char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void Delay(uint16_t milliseconds) { WaitMicros(uint64_t{milliseconds} * 1000); }

void Sound(uint16_t hertz) { console.speaker_hertz = hertz; }
void NoSound() { console.speaker_hertz = 0; }

uint16_t SpeakerHertz() { return console.speaker_hertz; }

void StartConsole() { console = ConsoleState{}; }
void StopConsole() { console = ConsoleState{}; }
