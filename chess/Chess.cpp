// The game program: everything but the entry point lives in the program library, which tests drive.
#include "chess/Main.h"

int main(int, char** argv) { return zelvo::RunChess(zelvo::ProgramFolder(argv[0])); }
