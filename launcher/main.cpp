// Quendrel: the launcher reads the command line, and the machine it starts runs the program.
#include "app/Quendrel.h"
#include "launcher/Launcher.h"

int main(int argc, char** argv) { return Launch(argc, argv, QuendrelMain); }
