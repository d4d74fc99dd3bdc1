#pragma once
// The recording host's side of the script bridge: fscommand2 "send", "get"
// and "set", getURL, and a "DataProvider" native class served through the
// FI_ value entries, each logged as one line ("PC_SI_Send ...", "native ...").
#include "platform/swf/SICallouts.h"

namespace swf {

void InstallRecordingBridge(SI_CalloutTable& table);

}  // namespace swf
