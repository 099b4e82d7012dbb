// The run-time library's console, keyboard, text, delay and speaker services. The console
// writes into the same display page as the direct screen writers; its window is the whole
// 80 x 25 screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The sixteen text colours, as the run-time names them.
enum PcColour : uint8_t {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGrey,
  DarkGrey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White,
};

void ClrScr();                     // clear in the current colours, cursor to (1, 1)
void GotoXY(int column, int row);  // 1-based; ignored outside the window
int WhereX();
int WhereY();
void TextColor(uint8_t colour);       // 0-15 (+128 blinks)
void TextBackground(uint8_t colour);  // 0-7
void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text = {});
uint8_t ConsoleWindowBottom();  // 0-based bottom row of the console window (24)

// Reads a line typed at the cursor with echo: Backspace deletes a character, Escape the whole
// line, Enter ends it; at most 126 characters. Ctrl-Break ends the program with "^C" and 255.
std::string ConsoleReadLine();

bool KeyPressed();  // never waits long: lets the machine run for about a millisecond first
char ReadKey();     // waits; an extended key comes as 0, then its scan code on the next call
char UpCase(char c);

void Delay(uint16_t milliseconds);
void Sound(uint16_t hertz);
void NoSound();
