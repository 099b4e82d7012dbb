// Quendrel: the launcher starts the machine, and the machine runs the program.
#include "app/Quendrel.h"
#include "platform/machine/Machine.h"

int main(int argc, char** argv) { return RunMachine(argc, argv, QuendrelMain); }
