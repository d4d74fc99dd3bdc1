#pragma once
// Animation files for the engine's animation tests: an XML description
// (as `halctool marrow build` reads it) written by our file writer and read
// back by the runtime's reader, wrapped as an engine file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation_format/MarrowFile.h"
#include "animation_format/writer/MarrowDescription.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "engine/animation/MarrowFile.h"

namespace animationtest {

// One reference for the caller (RemoveReference frees the file); null on failure.
inline MarrowFile* LoadDescription(const std::string& xml) {
    std::string error;
    auto tree = marrow::BuildTreeFromDescription(xml, &error);
    EXPECT_TRUE(tree) << error;
    if (!tree) return nullptr;
    std::vector<u8> bytes;
    EXPECT_TRUE(marrow::WriteMarrowFile(tree->Root, marrow::file_writer_options{}, &bytes, &error)) << error;
    marrow_file* loaded = marrow::ReadEntireFileFromMemory(s32(bytes.size()), bytes.data());
    EXPECT_NE(loaded, nullptr);
    if (!loaded) return nullptr;
    return new MarrowFile(loaded, String("test.mrw"), marrow::GetFileInfo(loaded));
}

}  // namespace animationtest
