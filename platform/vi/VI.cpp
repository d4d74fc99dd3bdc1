#include "platform/vi/VI.h"

void VIInit() {}
