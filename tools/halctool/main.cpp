// halctool's entry: every subcommand lives in the halctool library (Cmd*.cpp).
#include "tools/halctool/HalcTool.h"

int main(int argc, char** argv) { return halctool::RunCommand(argc - 1, argv + 1); }
