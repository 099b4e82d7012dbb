// Starting the machine with a program on it, and giving the machine time inside wait loops.
#pragma once

using ProgramEntry = void (*)();

// Reads the launcher's options, sets up the terminal host, runs the program and returns its
// exit code. The program itself reads no command line.
int RunMachine(int argc, char** argv, ProgramEntry program);

// Lets the machine run (input, sound status, screen refresh) for a few milliseconds, or less
// when something arrives. Every poll loop of the program calls it instead of spinning.
void MachineIdle();
