// One stream of key codes from the keyboard and, when a mouse driver is installed, the mouse.
// The mouse is a motion and button device only: its pointer is never shown, and every
// ReadKeyCode call puts it back in the middle of the screen, so each call sees only the
// movement made since it began.
#pragma once

#include <cstdint>

#include "screen/KeyMap.h"

using IdleRoutine = void (*)();
using KeyFilterRoutine = void (*)(KeyCode& code);

// Module state, set by InitInput (and MouseSensitivity by the picker's initialiser).
extern bool MousePresent;
extern int16_t MouseSensitivity;       // horizontal dead zone, in text columns
extern bool KeyClick;                  // a click after every key read
extern IdleRoutine IdleHook;           // called on every pass of the wait loop
extern KeyFilterRoutine AfterKeyHook;  // may inspect or replace the code before it is returned

void InitInput();

bool DetectMouse();
// The pointer's cell counted from 0; buttons 0 none, 1 left, 2 right, 3 both.
void ReadMouse(uint8_t& buttons, uint16_t& column, uint16_t& row);
// Puts the pointer on the last position of the cell (column x 8 - 1).
void SetMousePos(uint16_t column, uint16_t row);
// button 0 left, 1 right: pressed since the last such call (the driver restarts its count).
bool MousePressedSince(uint16_t button);

void KeyClickSound();

// Waits for a key or a mouse event and returns its code.
KeyCode ReadKeyCode();
