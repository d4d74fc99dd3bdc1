#include "game/console/DvdStatusMonitor.h"

#include <atomic>

int DvdStatusMonitor::regionIndex = 1;
int DvdStatusMonitor::language = 0;
const char* DvdStatusMonitor::message = "";

namespace {
std::atomic<bool> gStreamError{false};
std::atomic<int> gResolvedToReport{0};
}  // namespace

// The region and language choice come with the messages.
void DvdStatusMonitor::Init() { message = ""; }

void DvdStatusMonitor::Exit() {}

bool DvdStatusMonitor::Update() {
    int left = gResolvedToReport.load();
    bool reported = false;
    while (left > 0 && !reported) {
        reported = gResolvedToReport.compare_exchange_weak(left, left - 1);
    }
    if (CheckDvdError() || gStreamError || reported) {
        ResolveError();
        return true;
    }
    return false;
}

bool DvdStatusMonitor::CheckDvdError() {
    message = "";
    return false;
}

void DvdStatusMonitor::CheckErrorWithDummyIO() {}

void DvdStatusMonitor::ResolveError() { gStreamError = false; }

void DvdStatusMonitor::OnSoundStreamError() { gStreamError = true; }

void DvdStatusMonitor::Render() {}

void DvdStatusMonitor::HostReportResolvedErrors(int count) { gResolvedToReport = count > 0 ? count : 0; }

bool DvdStatusMonitor::HasStreamError() { return gStreamError; }
