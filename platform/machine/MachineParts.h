// The machine's parts, each with state of its own, and the one order in which a machine is put
// together and taken apart. The launcher and the test machine both go through StartMachine and
// StopMachine, so that a test can build one machine after another exactly as a run does.
#pragma once

#include "platform/machine/MachineState.h"

// Installs `record` as the machine and starts every part, in dependency order.
void StartMachine(MachineRecord& record);
// Stops every part in reverse order, then takes the machine down.
void StopMachine();

// Each part's start and stop, called only through the two lists above.
void StartDisplay();
void StopDisplay();
void StartPorts();
void StopPorts();
void StartKeyboard();
void StopKeyboard();
void StartMouse();
void StopMouse();
void StartEventPump();
void StopEventPump();
void StartConsole();
void StopConsole();
void StartHeap();
void StopHeap();
void StartDosMemory();
void StopDosMemory();
void StartDosDrive();
void StopDosDrive();
void StartDosFiles();
void StopDosFiles();
void StartVoiceCard();
void StopVoiceCard();
