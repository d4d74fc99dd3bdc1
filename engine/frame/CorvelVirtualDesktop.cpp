#include "engine/frame/CorvelVirtualDesktop.h"

CorvelVirtualDesktop::CorvelVirtualDesktop(void* ownerPointer) : owner(ownerPointer) {}

CorvelVirtualDesktop::~CorvelVirtualDesktop() = default;

void CorvelVirtualDesktop::Update(float) {}
