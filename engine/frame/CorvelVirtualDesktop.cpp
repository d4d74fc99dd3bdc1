/*
 * Does nothing: the owner pointer and the time step are ignored.
 */
#include "engine/frame/CorvelVirtualDesktop.h"

CorvelVirtualDesktop::CorvelVirtualDesktop(void*) {}

CorvelVirtualDesktop::~CorvelVirtualDesktop() = default;

void CorvelVirtualDesktop::Update(float) {}
