#pragma once
// halctool marrow build / pose, and loading any of the four animation file
// forms through the engine's resource manager (shared with marrow dump).
#include <string>
#include <vector>

#include "engine/animation/MarrowFile.h"
#include "platform/os/OSTypes.h"

extern const char* const MarrowBuildUsage;
int MarrowBuildCommand(int argc, char** argv);
int MarrowPoseCommand(int argc, char** argv);

// The file at Path loaded through the resource manager with the engine's
// reader (one reference for the caller); null with a one-line reason (the
// reader's errors) otherwise. Without NeedsFileInfo a runtime file whose root
// is not a file info is handed out too.
MarrowFile* LoadMarrowFileForTool(const char* Path, bool NeedsFileInfo, std::string* Error, std::string* Warnings);

// The form OUT's extension names, made from a written animation file (Bytes):
// "mrw" as it is, "mrr" its raw image, "mrwz" and "mrrz" those packed. False
// with a one-line reason for another extension or a file that has no raw image.
bool MarrowFormForOutput(const std::string& Out, std::vector<u8>* Bytes, std::string* Error);
