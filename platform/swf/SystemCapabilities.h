#pragma once
// The core's own capability record: what System.capabilities holds before
// the port's answers add to it or replace it.

struct SystemCapabilities {
    // The core's version text; the port replaces it with the middleware's.
    const char* version = "VESK 9,1,116,0";
};
