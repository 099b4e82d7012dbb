/*
 * Runs the shell of a voice file player: start the modules, run the intro, draw the main screen,
 * then handle one key per pass until Escape asks to quit. Loading, playing, saving and rate
 * changes all work on the shared VoiceBuffer, so a rate set by a key is what the next play starts
 * with. Each pass ends by rewriting the status line from DisplayName and SpeedText, which makes
 * UpdateRate a required step before it.
 */
#include "app/Quendrel.h"

#include <cstdint>
#include <string>

#include "app/Intro.h"
#include "app/Scroller.h"
#include "picker/PickFile.h"
#include "picker/PickerOptions.h"
#include "platform/dos/Dos.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Program.h"
#include "screen/Cursor.h"
#include "screen/DirectVideo.h"
#include "screen/Input.h"
#include "voice/Voice.h"
#include "voice/VoiceDriver.h"
#include "voice/VoiceFile.h"

String255 DisplayName;
String255 PickedPath;

namespace {

constexpr char kTab = 9;
constexpr char kEnter = 13;
constexpr char kEscape = 27;

constexpr int16_t kSlowestRate = 45;
constexpr int16_t kFastestRate = 240;
// A picked file must fit the voice buffer whole.
constexpr int32_t kLargestVoiceFile = static_cast<int32_t>(kVoiceBufferBytes);
constexpr uint16_t kQuitPauseMs = 5000;

constexpr const char* kTitle = "Quendrel Ver 1.0";
constexpr const char* kKeyHelp = "Select-TAB  Play-ENTER  Save-S    Speed +/-          Quit-ESCAPE";

// Module state of the shell.
CountedString<80> FileMask;
// Six characters are enough: the highest rate, 240, is shown as 24000.
CountedString<6> SpeedText;
uint16_t PickerCode = 0;
bool QuitRequest = false;

void StartModules() {
  InitScreen();
  InitInput();
  InitCursor();
  InitPicker();
  InitVoice();
}

void DrawBottomRows() {
  HideCursor();
  WriteText(1, 24, Red, Black, "Sound Blaster Mode");
  WriteText(1, 25, White, Black, kKeyHelp);
}

// Closes the caller's file itself, because Halt means control never returns to PickAndLoad.
[[noreturn]] void EndFileTooBig(DosFile& file) {
  // Light grey: the intro left the console black on black, and the message must stay readable.
  TextColor(LightGrey);
  TextBackground(Black);
  ClrScr();
  ConsoleWriteLine("File Too Big!");
  CloseFile(file);
  NormalCursor();
  Halt(1);
}

void PickAndLoad() {
  PickedPath = PickFile(FileMask, PickerCode);
  // A nonzero code leaves here before the voice buffer and RecordedLength are touched, so the
  // earlier voice stays loaded.
  if (PickerCode != 0) return;
  DosFile file;
  AssignFile(file, PickedPath);
  ResetFile(file);
  int32_t size = FileSizeOf(file);
  // The size is tested before loading; a file exactly as large as the buffer is accepted.
  if (size > kLargestVoiceFile) EndFileTooBig(file);
  RecordedLength = size;
  CloseFile(file);
  LoadFileToBuffer(PickedPath, 0, 0, VoiceBuffer);
  DrawBottomRows();
}

void Play() {
  DriverStartOutput(VoiceData());
  // Padded to the eleven characters of "Not Playing", so each text fully covers the other.
  WriteText(69, 1, White, Black, "Playing    ");
  DriverBreakLoop(0);
  // Keys typed meanwhile wait in the keyboard buffer; the status word is read afresh each time.
  while (VoiceStatus != 0) ScrollerIdlePass();
  WriteText(69, 1, White, Black, "Not Playing");
}

void Save() {
  WriteText(1, 23, White, Black, "Enter File Name:" + std::string(38, ' '));
  GotoCell(18, 23);
  TextColor(White);
  DisplayName = ConsoleReadLine();
  WriteText(1, 23, White, Black, std::string(49, ' '));
  // A dot anywhere in the name counts as an extension: SONG becomes SONG.voc, while A.B stays as
  // typed.
  if (DisplayName.View().find('.') == std::string_view::npos) DisplayName = DisplayName + ".voc";
  WriteVoiceFile(DisplayName);
}

// Runs after every key, not just plus and minus, so a newly loaded rate byte is also brought into
// 45 to 240.
void UpdateRate(char key) {
  // The wider type keeps the step from wrapping: a byte of 255 with plus becomes 256 and is then
  // cut to 240, where eight bits would give 0.
  int16_t rate = VoiceBuffer[kRateByteOffset];
  if (key == '-') --rate;
  if (rate < kSlowestRate) rate = kSlowestRate;
  if (key == '+') ++rate;
  if (rate > kFastestRate) rate = kFastestRate;
  VoiceBuffer[kRateByteOffset] = static_cast<uint8_t>(rate);
  SpeedText = std::to_string(rate * 100);
}

void WriteStatusLine() {
  std::string line = DisplayName + "     Speed " + SpeedText + std::string(20, ' ');
  WriteText(1, 1, White, Black, line);
}

void CommandPass() {
  QuitRequest = false;
  // The scroller gets at least one idle pass per command, even when a key is already waiting.
  do {
    ScrollerIdlePass();
  } while (!KeyPressed());
  char key = ReadKey();
  if (key == kTab) PickAndLoad();
  if (key == kEnter) Play();
  key = UpCase(key);
  if (key == 'S') Save();
  if (key == kEscape) QuitRequest = true;
  UpdateRate(key);
  // Once a path has been picked it replaces the name typed in Save on the status line.
  if (!PickedPath.Empty()) DisplayName = PickedPath;
  WriteStatusLine();
}

[[noreturn]] void QuitScreen() {
  TextColor(LightGrey);
  TextBackground(Black);
  ClrScr();
  ConsoleWriteLine("Quendrel Ver1.0");
  ConsoleWriteLine("Written by the Quendrel developers.");
  ConsoleWriteLine();
  ConsoleWriteLine("A voice file player made anew for today's terminals, with real sound.");
  ConsoleWriteLine("It plays, re-rates and saves Creative Voice files.");
  ConsoleWriteLine("Thank you for listening.");
  ConsoleWriteLine();
  // Holds the farewell text for five seconds before the program ends.
  Delay(kQuitPauseMs);
  NormalCursor();
  Halt(0);
}

}  // namespace

void QuendrelMain() {
  StartModules();
  RunIntro();
  FileMask = "*.voc";
  DrawBottomRows();
  WriteText(1, 1, White, Black, kTitle);
  do {
    CommandPass();
  } while (!QuitRequest);
  QuitScreen();
}
