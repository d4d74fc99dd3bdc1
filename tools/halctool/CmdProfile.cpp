// halctool profile: player profile files.
//
//   profile dump FILE   checks the save block as the program's loader does and
//                       prints "block MAGIC FLAGS CRC COMPUTED STATE"; for a
//                       sound block "payload zlib|plain STORED XML" and the
//                       tree as `bml dump` prints it. Exit 0 for ok and empty;
//                       1 with a line on stderr for a damaged block.
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/serialization/BinXmlReader.h"
#include "profile/ProfileData.h"
#include "profile/ProfileSaveBlock.h"
#include "tools/halctool/BmlPrint.h"
#include "tools/halctool/HalcTool.h"

namespace {

int Dump(int argc, char** argv) {
    if (argc != 1) return halctool::Usage("profile");
    std::vector<u8> block;
    if (!halctool::ReadHostFile(argv[0], block)) return halctool::Fail("cannot read '%s'", argv[0]);
    if (block.size() != ProfileSaveBlock::kSize) {
        return halctool::Fail("'%s' has %zu bytes, not the block's %u", argv[0], block.size(), ProfileSaveBlock::kSize);
    }
    std::vector<u8> room(EProfile::CProfileData::kSerializationBufferSize);
    const ProfileSaveBlock::Info info = ProfileSaveBlock::Open(block.data(), room.data(), u32(room.size()));
    std::printf("block 0x%08X 0x%08X 0x%08X 0x%08X %s\n", info.magic, info.flags, info.crc, info.computed,
                ProfileSaveBlock::StateName(info.state));
    if (info.state == ProfileSaveBlock::STATE_EMPTY) return 0;
    if (info.state != ProfileSaveBlock::STATE_OK) {
        // The state line above stays on stdout for scripts; stderr says it too.
        std::fflush(stdout);
        return halctool::Fail("'%s': damaged save block (%s)", argv[0], ProfileSaveBlock::StateName(info.state));
    }
    std::printf("payload %s %u %u\n", info.zlib ? "zlib" : "plain", info.stored, info.xmlSize);
    MemoryFile file(const_cast<u8*>(info.xml), info.xmlSize, false);
    BinXmlReader reader(&file);
    file.Close();
    halctool::PrintBmlTree(reader);
    return 0;
}

int Run(int argc, char** argv) {
    if (argc >= 1 && std::strcmp(argv[0], "dump") == 0) return Dump(argc - 1, argv + 1);
    return halctool::Usage("profile");
}

}  // namespace

HALCTOOL_COMMAND("profile",
                 "  profile dump FILE  checks a profile file as the program loads it: block MAGIC FLAGS CRC COMPUTED STATE,\n"
                 "                     the payload and its tree; exit 1 for a damaged block",
                 Run);
