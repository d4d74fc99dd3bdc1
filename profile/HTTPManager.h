#pragma once
// The HTTP request service: present for its callers, without any network.
#include "base/core/Singleton.h"

class HTTPManager : public Singleton<HTTPManager, 4> {
public:
    static void Init() { Instance(); }
    static void Exit() {}
    // Nothing is ever requested, so nothing is aborted.
    int AbortRequest(unsigned) { return 0; }
};
