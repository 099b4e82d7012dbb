#include "platform/Console.h"

#include <algorithm>

#include "platform/Program.h"
#include "platform/internal/MachineState.h"

namespace {

constexpr std::size_t kReadLineMax = 126;
// Input and Wake() end the wait at once; the length only sets how often an idle poll loop
// wakes (each wake costs a few microseconds of a core).
constexpr uint64_t kKeyPollMicros = 10000;
constexpr uint64_t kKeyWaitMicros = 100000;

VideoState& Video() { return TheMachine().video; }

void PutCell(int column, int row, uint8_t character, uint8_t attr) {
  std::size_t index = static_cast<std::size_t>((row * kColumns + column) * 2);
  VideoState& video = Video();
  if (video.page[index] == character && video.page[index + 1] == attr) return;
  video.page[index] = character;
  video.page[index + 1] = attr;
  video.changed = true;
}

void ScrollUp() {
  auto& page = Video().page;
  std::copy(page.begin() + kColumns * 2, page.end(), page.begin());
  for (int column = 0; column < kColumns; ++column) {
    PutCell(column, kRows - 1, ' ', TheMachine().text_attr);
  }
  Video().changed = true;
}

void SetCursor(int column, int row) {
  VideoState& video = Video();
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
  VideoState& video = Video();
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
  PutCell(column, row, character, TheMachine().text_attr);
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

// Waits until the keyboard buffer holds a key.
void WaitForKey() {
  MachineRecord& machine = TheMachine();
  while (machine.keyboard.empty()) {
    machine.waiting_for_input = true;
    PumpHost(machine.host->GetClock().NowMicros() + kKeyWaitMicros);
    machine.waiting_for_input = false;
  }
}

}  // namespace

void ClrScr() {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      PutCell(column, row, ' ', TheMachine().text_attr);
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
  uint8_t& attr = TheMachine().text_attr;
  attr = static_cast<uint8_t>((attr & 0x70) | (colour & 0x8F));
}

void TextBackground(uint8_t colour) {
  uint8_t& attr = TheMachine().text_attr;
  attr = static_cast<uint8_t>((attr & 0x8F) | ((colour & 0x07) << 4));
}

void ConsoleWrite(std::string_view text) {
  TheMachine().console_transcript.append(text);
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
  TheMachine().console_transcript.append(line);
  ConsoleWrite("\r\n");
  return line;
}

bool KeyPressed() {
  MachineRecord& machine = TheMachine();
  if (machine.pending_scan >= 0 || !machine.keyboard.empty()) return true;
  machine.waiting_for_input = true;
  PumpHost(machine.host->GetClock().NowMicros() + kKeyPollMicros);
  machine.waiting_for_input = false;
  return !machine.keyboard.empty();
}

char ReadKey() {
  MachineRecord& machine = TheMachine();
  if (machine.pending_scan >= 0) {
    char scan = static_cast<char>(machine.pending_scan);
    machine.pending_scan = -1;
    return scan;
  }
  WaitForKey();
  PcKey key = machine.keyboard.front();
  machine.keyboard.pop_front();
  if (key.character == 0) machine.pending_scan = key.scan;
  return static_cast<char>(key.character);
}

char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void Delay(uint16_t milliseconds) {
  Clock& clock = TheMachine().host->GetClock();
  uint64_t deadline = clock.NowMicros() + uint64_t{milliseconds} * 1000;
  do {
    PumpHost(deadline);
  } while (clock.NowMicros() < deadline);
}

void Sound(uint16_t hertz) { TheMachine().speaker_hertz = hertz; }
void NoSound() { TheMachine().speaker_hertz = 0; }
