#include "platform/dvd/DVD.h"

void DVDInit() {}
