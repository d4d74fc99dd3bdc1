#include "game/cheats/KvnCheats.h"

bool KvnCheats::hasOnScreenLog = false;

void KvnCheats::Init() {}

void KvnCheats::Update(float) {}

void KvnCheats::Render() {}

void KvnCheats::Exit() {}

bool KvnCheats::CheatToggleCallback(bool) { return false; }
