// Starting the machine with a program on it: what DOS does when the program is run.
#pragma once

using ProgramEntry = void (*)();

// Reads the launcher's options, sets up the terminal host, runs the program and returns its
// exit code. The program itself reads no command line.
int RunMachine(int argc, char** argv, ProgramEntry program);
