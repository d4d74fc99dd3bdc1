#pragma once
// halctool sdsbnk play: a bank's events run on the stand-in driver offline.

// argv: FILE EVENT... [--ms N] [--wav OUT.wav] (the words after "play").
int SdsbnkPlay(int argc, char** argv);
