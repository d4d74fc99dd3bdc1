// The sound bank container: layout, result codes, visibility, hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sound/SoundTestSupport.h"
#include "platform/sonder/SonderFile.h"
#include "sound/events/BankFile.h"
#include "tools/soundbuild/BankWriter.h"

namespace {

using soundbuild::bank_entry;
using soundbuild::bank_layout;
using soundbuild::BankWriter;
using namespace soundtest;

// One entry "A.evt" holding "X=9;3;\n", laid out by hand: header, data at 108,
// one block at 115 (CRCs worked out independently).
const char OneEntryBank[] =
    "\x53\x4e\x44\x42\x46\x69\x6c\x65\x01\x01\x00\x00\x04\x00\x00\x00\xa9\xdf\xbc\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x73\x00\x00\x00\x00\x00\x00\x00\x58\x3d\x39\x3b\x33\x3b\x0a\xff\xff\xff\xff\x56\x00\x00\x00\xa0\x4a\x2e\xf1\x01"
    "\x00\x00\x00\x56\x00\x00\x00\x42\x00\x00\x00\x00\x00\x00\x00\x6c\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x07"
    "\x00\x00\x00\x00\x00\x00\x00\x65\x94\xe3\x44\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x41\x2e\x65\x76\x74"
    "\x00\x41\x2e\x65\x76\x74\x00\x00\x00";

std::vector<u8> OneEntry() { return std::vector<u8>(OneEntryBank, OneEntryBank + sizeof OneEntryBank - 1); }

bank_entry Entry(const std::string& name, const std::string& data, u32 flags = 0, u32 align = 1) {
    bank_entry e;
    e.Name = name;
    e.FileName = name;
    e.Data.assign(data.begin(), data.end());
    e.AssetLength = data.size();
    e.Flags = flags;
    e.Alignment = align;
    return e;
}

class BankFileTest : public DiscTest {
protected:
    s32 Open(const std::vector<u8>& bytes, BankFile** bank, s32 base = 0) {
        Write("bank.sdsbnk", bytes);
        return BankOpenReadOnly(bank, "bank.sdsbnk", base);
    }
};

TEST_F(BankFileTest, EmptyBankHasTheKnownHeaderCrc) {
    const std::vector<u8> bytes = BankWriter().Write();
    ASSERT_EQ(bytes.size(), 108u);
    EXPECT_EQ(Le32(bytes, 16), 0xBABE694Cu);
    BankFile* bank = nullptr;
    ASSERT_EQ(Open(bytes, &bank), BANK_OK);
    BankEntryRef* ref = nullptr;
    EXPECT_EQ(BANK_find_entry(bank, &ref, "A"), BANK_ENTRY_NOT_FOUND);
    _BANKENTRYINFO info{};
    BankEntryRef* it = nullptr;
    EXPECT_EQ(BankEnumEntries(bank, &it, &info), BANK_ENTRY_NOT_FOUND);
    EXPECT_EQ(it, nullptr);
    EXPECT_EQ(BankClose(bank), BANK_OK);
}

TEST_F(BankFileTest, OneEntryBankByteByByte) {
    BankWriter writer;
    writer.Add(Entry("A.evt", "X=9;3;\n"));
    EXPECT_EQ(writer.Write(), OneEntry());

    BankFile* bank = nullptr;
    ASSERT_EQ(Open(OneEntry(), &bank), BANK_OK);
    _BANKENTRYINFO info{};
    ASSERT_EQ(BankEntryInfo(bank, "A.evt", &info), BANK_OK);
    EXPECT_STREQ(info.entryName, "A.evt");
    EXPECT_STREQ(info.fileName, "A.evt");
    EXPECT_STREQ(info.type, "");
    EXPECT_EQ(info.storedSize, 7u);
    EXPECT_EQ(info.assetLength, 7u);
    EXPECT_EQ(info.dataPosition, 108u);
    EXPECT_EQ(info.alignment, 1u);
    EXPECT_EQ(info.deleted, 0);
    char buffer[7];
    void* p = buffer;
    s32 got = 0;
    EXPECT_EQ(BankReadVerifyEntry(bank, "A.evt", &p, &got), BANK_OK);
    EXPECT_EQ(p, static_cast<void*>(buffer));  // the caller's buffer, nothing allocated
    EXPECT_EQ(got, 7);
    EXPECT_EQ(std::memcmp(buffer, "X=9;3;\n", 7), 0);
    EXPECT_EQ(BankReadVerifyEntry(bank, "A.evt", nullptr, &got), BANK_BAD_HANDLE);
    BankClose(bank);
}

// The reader behind BankOpenReadOnly destroys the container it was handed on
// every failure, a missing out included: nothing of it is left behind.
TEST_F(BankFileTest, OpenWithoutAnOutDestroysTheContainer) {
    Write("bank.sdsbnk", OneEntry());
    const RuntimeBlockCount memory;
    auto* bank = static_cast<BankFile*>(SDR_mem_alloc_lock(sizeof(BankFile)));
    ASSERT_NE(bank, nullptr);
    std::memset(bank, 0, sizeof *bank);
    bank->path = static_cast<char*>(SDR_mem_alloc_lock(16));
    std::strcpy(bank->path, "bank.sdsbnk");
    ASSERT_NE(SDS_open(bank->path, &bank->fileHandle), 0);
    bank->open = 1;
    bank->fileLength = SDS_length(bank->fileHandle);
    EXPECT_EQ(BANK_open(bank, nullptr), BANK_BAD_HANDLE);
    EXPECT_EQ(memory.Blocks(), 0);
    EXPECT_EQ(BANK_open(nullptr, nullptr), BANK_BAD_HANDLE);
}

// Every request of the opening refused in turn: "Out of memory" (1), and
// nothing left allocated; a container whose file is not open cannot be read
// ("File handle not valid", 5).
TEST_F(BankFileTest, RefusedMemoryAndAClosedFileHaveTheirCodes) {
    BankWriter writer;
    writer.Add(Entry("A.evt", "X=9;3;\n"));
    bank_layout layout;
    layout.EmptyBlocks = 2;
    Write("bank.sdsbnk", writer.Write(layout));
    int refusals = 0;
    for (int granted = 0;; ++granted) {
        ASSERT_LT(granted, 100);
        const RuntimeBlockCount memory;
        memory.RefuseAfter(granted);
        BankFile* bank = nullptr;
        const s32 code = BankOpenReadOnly(&bank, "bank.sdsbnk", 0);
        if (code == BANK_OK) {
            BankClose(bank);
            EXPECT_EQ(memory.Blocks(), 0);
            break;
        }
        ++refusals;
        EXPECT_EQ(code, BANK_OUT_OF_MEMORY) << granted;
        EXPECT_EQ(bank, nullptr) << granted;
        EXPECT_EQ(memory.Blocks(), 0) << granted;
    }
    EXPECT_GE(refusals, 5);  // the container, its path, and each of three blocks

    const RuntimeBlockCount memory;
    auto* closed = static_cast<BankFile*>(SDR_mem_alloc_lock(sizeof(BankFile)));
    ASSERT_NE(closed, nullptr);
    std::memset(closed, 0, sizeof *closed);
    BankFile* out = reinterpret_cast<BankFile*>(1);
    EXPECT_EQ(BANK_open(closed, &out), BANK_FILE_HANDLE_NOT_VALID);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(memory.Blocks(), 0);  // the container went with the failure
    BankFile* bank = nullptr;
    ASSERT_EQ(BankOpenReadOnly(&bank, "bank.sdsbnk", 0), BANK_OK);
    SDS_close(bank->fileHandle);
    bank->open = 0;
    void* data = nullptr;
    EXPECT_EQ(BankReadVerifyEntry(bank, "A.evt", &data, nullptr), BANK_FILE_HANDLE_NOT_VALID);
    EXPECT_EQ(data, nullptr);
    BankClose(bank);
}

TEST_F(BankFileTest, HeaderCodes) {
    struct {
        const char* what;
        size_t at;
        u32 value;
        bool seal;
        s32 code;
    } cases[] = {
        {"wrong CRC and wrong magic", 0, 0x41414141, false, BANK_CORRUPT},
        {"lower-case magic", 0, 0x62646e73, true, BANK_OK},  // "sndb"
        {"other magic", 4, 0x656c6946 ^ 0x20, true, BANK_OK},  // "File" with one case flip stays valid
        {"not a bank", 0, 0x58585858, true, BANK_UNSUPPORTED_TYPE},
        {"version 0x100", 8, 0x100, true, BANK_VERSION_NOT_SUPPORTED},
        {"type 3", 12, 3, true, BANK_32BIT_FILE},
        {"type 5", 12, 5, true, BANK_64BIT_FILE},
    };
    for (const auto& c : cases) {
        std::vector<u8> bytes = OneEntry();
        Put32(bytes, c.at, c.value);
        if (c.seal) SealHeader(bytes);
        BankFile* bank = reinterpret_cast<BankFile*>(1);
        EXPECT_EQ(Open(bytes, &bank), c.code) << c.what;
        if (c.code == BANK_OK) {
            BankClose(bank);
        } else {
            EXPECT_EQ(bank, nullptr) << c.what;
        }
    }
    BankFile* bank = nullptr;
    EXPECT_EQ(BankOpenReadOnly(&bank, "missing.sdsbnk", 0), BANK_FILE_NOT_FOUND);
    EXPECT_EQ(BankOpenReadOnly(nullptr, "missing.sdsbnk", 0), BANK_BAD_HANDLE);
    EXPECT_STREQ(BankResultText(22), "Unknown error");
    EXPECT_STREQ(BankResultText(-1), "Unknown error");
    EXPECT_STREQ(BankResultText(9), "File is corrupt (failed CRC or other integrity check)");
    EXPECT_STREQ(BankResultText(21), "Unable to perform the requested operation");
}

TEST_F(BankFileTest, VisibilityByFlags) {
    BankWriter writer;
    const u32 flags[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (u32 f : flags) writer.Add(Entry("E" + std::to_string(f), "data", f));
    BankFile* bank = nullptr;
    ASSERT_EQ(Open(writer.Write(), &bank), BANK_OK);
    const s32 expected[] = {BANK_OK, BANK_ENTRY_NOT_FOUND, BANK_ENTRY_NOT_FOUND, BANK_ENTRY_NOT_FOUND,
                            BANK_ENTRY_DELETED, BANK_ENTRY_DELETED, BANK_ENTRY_NOT_FOUND, BANK_ENTRY_NOT_FOUND,
                            BANK_OK};
    for (u32 f : flags) {
        const std::string name = "E" + std::to_string(f);
        _BANKENTRYINFO info{};
        EXPECT_EQ(BankEntryInfo(bank, name.c_str(), &info), expected[f]) << f;
        if (expected[f] == BANK_ENTRY_DELETED) {
            EXPECT_EQ(info.deleted, 1);
        }
        void* data = nullptr;
        const s32 read = BankReadVerifyEntry(bank, name.c_str(), &data, nullptr);
        EXPECT_EQ(read, expected[f]) << f;
        BankFreeReadEntry(bank, &data);
    }
    std::string visited;
    BankEntryRef* it = nullptr;
    _BANKENTRYINFO info{};
    while (BankEnumEntries(bank, &it, &info) == BANK_OK) visited += std::string(info.entryName) + " ";
    EXPECT_EQ(visited, "E0 E4 E5 E8 ");
    BankClose(bank);
}

TEST_F(BankFileTest, BlocksAlignmentAndBaseOffset) {
    BankWriter writer;
    writer.Add(Entry("One.snd", "first", 0, 1));
    writer.Add(Entry("Two.snd", std::string(100, 'b'), 0, 64));
    writer.Add(Entry("Three.snd", "third", 0, 0));  // alignment 0 counts as 1
    writer.Add(Entry("Four.snd", "fourth", 0, 4096));
    bank_layout layout;
    layout.BaseOffset = 100;
    layout.EntriesPerBlock = 1;
    layout.BlockSlack = 13;
    layout.EmptyBlocks = 2;
    const std::vector<u8> bytes = writer.Write(layout);
    BankFile* bank = nullptr;
    ASSERT_EQ(Open(bytes, &bank, 100), BANK_OK);
    std::string names;
    BankEntryRef* it = nullptr;
    _BANKENTRYINFO info{};
    while (BankEnumEntries(bank, &it, &info) == BANK_OK) {
        names += std::string(info.entryName) + " ";
        EXPECT_EQ((info.dataPosition - 100) % (info.alignment ? info.alignment : 1), 0u) << info.entryName;
        std::vector<u8> data(info.storedSize);
        void* p = data.data();
        ASSERT_EQ(BankReadVerifyEntry(bank, info.entryName, &p, nullptr), BANK_OK) << info.entryName;
        EXPECT_EQ(std::memcmp(data.data(), bytes.data() + info.dataPosition, data.size()), 0);
    }
    EXPECT_EQ(names, "One.snd Two.snd Three.snd Four.snd ");
    BankClose(bank);
    // At offset 0 the same bytes are no bank.
    EXPECT_EQ(Open(bytes, &bank, 0), BANK_CORRUPT);
    EXPECT_EQ(Open(bytes, &bank, -5), BANK_FILE_ACCESS_ERROR);
}

TEST(BankDataPosition, AlignsInsideTheContainer) {
    BankFile bank{};
    BankEntryRef e{};
    e.dataOffset = 10;
    struct {
        s32 base;
        u32 alignment, position;
    } cases[] = {{0, 16, 16}, {0, 1, 10}, {0, 0, 10}, {0, 5, 10}, {0, 3, 12}, {1000, 16, 1016}};
    for (const auto& c : cases) {
        bank.baseOffset = c.base;
        e.alignment = c.alignment;
        EXPECT_EQ(BankDataPosition(&bank, &e), c.position) << c.alignment;
    }
}

TEST_F(BankFileTest, BrokenBlocksAreCorruptOrTruncated) {
    const size_t block = 115;
    struct {
        const char* what;
        size_t at;
        u32 value;
        bool seal;
        s32 code;
    } cases[] = {
        {"changed byte", block + 60, 0x12345678, false, BANK_CORRUPT},
        {"bytes used above block size", block + 16, 0x57, true, BANK_CORRUPT},
        {"bytes used below records", block + 16, 0x55, true, BANK_CORRUPT},
        {"block size below 20", block + 4, 19, true, BANK_CORRUPT},
        {"record size short of its strings", block + 20, 0x41, true, BANK_CORRUPT},
        {"record size past bytes used", block + 20, 0x57, true, BANK_CORRUPT},
        {"two entries counted", block + 12, 2, true, BANK_CORRUPT},
        {"chain back to itself", block, 115, true, BANK_CORRUPT},
        {"block past the file", block + 4, 0x1000, false, BANK_TRUNCATED},
        {"block size near 4 GB", block + 4, 0xFFFFFFF0, false, BANK_TRUNCATED},
        {"next block past the file", block, 0x7FFFFFF0, true, BANK_FILE_ACCESS_ERROR},
    };
    for (const auto& c : cases) {
        std::vector<u8> bytes = OneEntry();
        Put32(bytes, c.at, c.value);
        if (c.seal) SealBlock(bytes, block);
        BankFile* bank = nullptr;
        EXPECT_EQ(Open(bytes, &bank), c.code) << c.what;
        EXPECT_EQ(bank, nullptr);
    }
    // Unterminated last string: the record's final NUL becomes a letter.
    std::vector<u8> bytes = OneEntry();
    bytes.back() = 'x';
    SealBlock(bytes, block);
    BankFile* bank = nullptr;
    EXPECT_EQ(Open(bytes, &bank), BANK_CORRUPT);
    // A data CRC that does not match is found when the entry is read.
    bytes = OneEntry();
    bytes[110] ^= 1;
    ASSERT_EQ(Open(bytes, &bank), BANK_OK);
    void* data = nullptr;
    EXPECT_EQ(BankReadVerifyEntry(bank, "A.evt", &data, nullptr), BANK_CORRUPT);
    BankFreeReadEntry(bank, &data);
    EXPECT_EQ(BankFreeReadEntry(bank, nullptr), BANK_BAD_HANDLE);
    BankClose(bank);
}

// A chain that comes back to any earlier block loops (corrupt); a long
// chain that does not opens. 50,000 blocks: a walk that compares each block
// with every one before it does not end in reasonable time.
TEST_F(BankFileTest, ChainLoopsAreFoundAndLongChainsOpen) {
    BankWriter writer;
    writer.Add(Entry("A.evt", "X=9;3;\n"));
    bank_layout layout;
    layout.EmptyBlocks = 6;
    const std::vector<u8> seven = writer.Write(layout);
    std::vector<size_t> blocks;
    for (u32 at = Le32(seven, 100); at != BANK_NO_BLOCK; at = Le32(seven, at)) blocks.push_back(at);
    ASSERT_EQ(blocks.size(), 7u);
    for (size_t back = 0; back < blocks.size(); ++back) {
        std::vector<u8> bytes = seven;
        Put32(bytes, blocks.back(), u32(blocks[back]));
        SealBlock(bytes, blocks.back());
        BankFile* bank = nullptr;
        EXPECT_EQ(Open(bytes, &bank), BANK_CORRUPT) << "back to block " << back;
        EXPECT_EQ(bank, nullptr);
    }
    layout.EmptyBlocks = 50000;
    const std::vector<u8> many = writer.Write(layout);
    BankFile* bank = nullptr;
    ASSERT_EQ(Open(many, &bank), BANK_OK);
    BankEntryRef* it = nullptr;
    _BANKENTRYINFO info{};
    EXPECT_EQ(BankEnumEntries(bank, &it, &info), BANK_OK);
    EXPECT_STREQ(info.entryName, "A.evt");
    // The loop check's cost: one offset compared per block (a search of the
    // offsets seen would compare 1.25 billion).
    EXPECT_EQ(bank->chainChecks, 50001u);
    EXPECT_LE(bank->blockBytes, many.size());
    BankClose(bank);
}

// A chain of n blocks, each from its own place to the end of the file: block
// k starts 20 bytes after block k - 1, inside it. Sealed from the last block
// back, so every CRC holds. Kept whole, they would hold about L^2 / 40 bytes
// of an L-byte file.
std::vector<u8> NestedBlocks(u32 n) {
    std::vector<u8> bytes = BankWriter().Write();
    const u32 first = u32(bytes.size());
    const u32 length = first + 20 * n;
    bytes.resize(length, 0);
    for (u32 k = n; k-- > 0;) {
        const u32 at = first + 20 * k;
        Put32(bytes, at, k + 1 < n ? at + 20 : BANK_NO_BLOCK);
        Put32(bytes, at + 4, length - at);
        Put32(bytes, at + 12, 0);
        Put32(bytes, at + 16, 20);
        SealBlock(bytes, at);
    }
    Put32(bytes, 100, first);
    SealHeader(bytes);
    return bytes;
}

// Blocks that overlap add up past the file and are refused before they are
// kept: four such blocks of a 188-byte file hold 200 bytes. One block to the
// file's end opens.
TEST_F(BankFileTest, BlocksThatAddUpPastTheFileAreRefused) {
    struct {
        u32 blocks;
        s32 code;
    } cases[] = {{1, BANK_OK}, {4, BANK_CORRUPT}, {400, BANK_CORRUPT}};
    for (const auto& c : cases) {
        BankFile* bank = nullptr;
        EXPECT_EQ(Open(NestedBlocks(c.blocks), &bank), c.code) << c.blocks;
        if (bank) BankClose(bank);
    }
}

// Empty blocks at the given places behind the header (place relative to the
// first byte after it, size), chained in the order given; the file ends with
// the furthest block. Sealed from the furthest place back, so a block's CRC
// covers the final bytes of every block header inside it.
std::vector<u8> PlacedBlocks(const std::vector<std::pair<u32, u32>>& blocks) {
    std::vector<u8> bytes = BankWriter().Write();
    const u32 first = u32(bytes.size());
    u32 length = first;
    for (const auto& [at, size] : blocks) length = std::max(length, first + at + size);
    bytes.resize(length, 0);
    for (size_t k = 0; k < blocks.size(); ++k) {
        const u32 at = first + blocks[k].first;
        Put32(bytes, at, k + 1 < blocks.size() ? first + blocks[k + 1].first : BANK_NO_BLOCK);
        Put32(bytes, at + 4, blocks[k].second);
        Put32(bytes, at + 16, 20);
    }
    std::vector<std::pair<u32, u32>> byPlace = blocks;
    std::sort(byPlace.rbegin(), byPlace.rend());
    for (const auto& block : byPlace) SealBlock(bytes, first + block.first);
    Put32(bytes, 100, first + blocks.front().first);
    SealHeader(bytes);
    return bytes;
}

// A block that shares bytes with one read before it is corrupt, wherever the
// two lie and however little they share, while their sizes still add up to
// no more than the file. Blocks that touch, in either order, open.
TEST_F(BankFileTest, BlocksThatOverlapOneReadBeforeAreRefused) {
    struct {
        const char* what;
        std::vector<std::pair<u32, u32>> blocks;
        s32 code;
    } cases[] = {
        {"side by side", {{0, 40}, {40, 40}}, BANK_OK},
        {"side by side, the later one in front", {{40, 40}, {0, 40}}, BANK_OK},
        {"apart, three", {{0, 20}, {100, 30}, {50, 25}}, BANK_OK},
        {"the second inside the first", {{0, 60}, {20, 20}}, BANK_CORRUPT},
        {"the second over the first's end", {{0, 40}, {20, 40}}, BANK_CORRUPT},
        {"one byte shared", {{0, 40}, {39, 40}}, BANK_CORRUPT},
        {"the later one in front, over the earlier's start", {{40, 40}, {20, 40}}, BANK_CORRUPT},
        {"the third over the first", {{0, 40}, {80, 40}, {30, 20}}, BANK_CORRUPT},
        {"the third around the first", {{20, 20}, {80, 40}, {0, 60}}, BANK_CORRUPT},
    };
    for (const auto& c : cases) {
        BankFile* bank = nullptr;
        EXPECT_EQ(Open(PlacedBlocks(c.blocks), &bank), c.code) << c.what;
        EXPECT_EQ(bank != nullptr, c.code == BANK_OK) << c.what;
        if (bank) BankClose(bank);
    }
}

TEST_F(BankFileTest, EntryDataPastTheFileIsTruncatedBeforeAllocating) {
    std::vector<u8> bytes = OneEntry();
    Put32(bytes, 115 + 20 + 20, 0x7FFFFFF0);  // stored size
    SealBlock(bytes, 115);
    BankFile* bank = nullptr;
    ASSERT_EQ(Open(bytes, &bank), BANK_OK);
    void* data = nullptr;
    EXPECT_EQ(BankReadVerifyEntry(bank, "A.evt", &data, nullptr), BANK_TRUNCATED);
    EXPECT_EQ(data, nullptr);
    BankClose(bank);
}

// The second record of the first block renamed in place (same length) and the
// block sealed again: banks the writer refuses to make.
std::vector<u8> RenameSecondEntry(std::vector<u8> bytes, const std::string& name) {
    const size_t block = Le32(bytes, 100);
    const size_t second = block + 20 + Le32(bytes, block + 20);
    std::memcpy(bytes.data() + second + 52, name.data(), name.size());
    SealBlock(bytes, block);
    return bytes;
}

// Names may repeat: the bank opens, and a lookup reads the entry it finds
// (the one read last when both share a bucket), sized by that entry.
TEST_F(BankFileTest, TwoVisibleEntriesOfOneNameOpen) {
    struct {
        const char* second;
        u32 flags;
        s32 code;
        s32 got;  // bytes read by name "Dup.evt"
    } cases[] = {
        {"Dup.evt", 0, BANK_OK, 1000},                   // same bucket: the later entry
        {"dUP.EVT", 0, BANK_OK, 5},                      // bucket 13, not 40: only the first is reached
        {"Dup.evt", BANK_FLAG_DELETED, BANK_ENTRY_DELETED, 0},  // a deleted later copy hides the first
        {"Dup.evt", BANK_FLAG_HIDDEN, BANK_OK, 5},       // a hidden one is passed over
        {"Dvp.evt", 0, BANK_OK, 5},
    };
    for (const auto& c : cases) {
        BankWriter writer;
        ASSERT_TRUE(writer.Add(Entry("Dup.evt", "A=9;\n")));
        ASSERT_TRUE(writer.Add(Entry("Xxx.evt", std::string(1000, 'x'), c.flags)));
        BankFile* bank = nullptr;
        ASSERT_EQ(Open(RenameSecondEntry(writer.Write(), c.second), &bank), BANK_OK) << c.second << " " << c.flags;
        void* data = nullptr;
        s32 got = -1;
        EXPECT_EQ(BankReadVerifyEntry(bank, "Dup.evt", &data, &got), c.code) << c.second << " " << c.flags;
        EXPECT_EQ(got, c.got) << c.second << " " << c.flags;
        BankFreeReadEntry(bank, &data);
        BankClose(bank);
    }
}

// Worked by hand: "Alpha" (data "1") and "alpha" ("2") in a first block at
// 111, "alPhA" ("3") in a second block at 253; data at 108..110. "Alpha" and
// "alPhA" share bucket 61: their hashes differ by 32 x (33^4 - 33^2 - 1) =
// 37,914,592 = 101 x 375,392; "alpha" is in bucket 96, "ALPHA" in 83.
std::vector<u8> AlphaBank() {
    std::string b;
    b += "SNDBFile";
    b += std::string("\x01\x01\x00\x00" "\x04\x00\x00\x00" "\xcd\xfb\xa8\x29", 12);  // version, type, CRC
    b += std::string(80, '\0');                                                 // header words
    b += std::string("\x6f\x00\x00\x00\x00\x00\x00\x00", 8);                       // first block 111
    b += "123";
    // Block at 111: next 253, size 142, CRC, 2 entries, 142 bytes used.
    b += std::string("\xfd\x00\x00\x00\x8e\x00\x00\x00\x9b\x5f\x1e\x1d\x02\x00\x00\x00\x8e\x00\x00\x00", 20);
    // Records of 61 bytes: size, flags 0, data offset, alignment 1, word 0,
    // stored 1, asset length 1, CRC-32 of the byte, two zero words, the
    // name and three empty strings.
    auto record = [&b](char offset, const char* crc, const char* name) {
        b += std::string("\x3d\x00\x00\x00\x00\x00\x00\x00", 8);
        b += offset;
        b += std::string("\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 23);
        b += std::string(crc, 4);
        b += std::string(16, '\0');
        b += std::string(name, 5);
        b += std::string(4, '\0');
    };
    record('\x6c', "\xb7\xef\xdc\x83", "Alpha");
    record('\x6d', "\x0d\xbe\xd5\x1a", "alpha");
    // Block at 253: the chain's end, size 81, CRC, 1 entry, 81 bytes used.
    b += std::string("\xff\xff\xff\xff\x51\x00\x00\x00\xfb\x4e\xf3\x47\x01\x00\x00\x00\x51\x00\x00\x00", 20);
    record('\x6e', "\x9b\x8e\xd2\x6d", "alPhA");
    return std::vector<u8>(b.begin(), b.end());
}

TEST_F(BankFileTest, ALookupTakesTheFirstMatchInItsBucket) {
    const std::vector<u8> base = AlphaBank();
    ASSERT_EQ(base.size(), 334u);
    EXPECT_EQ(BankNameBucket("Alpha"), 61u);
    EXPECT_EQ(BankNameBucket("alPhA"), 61u);
    EXPECT_EQ(BankNameBucket("alpha"), 96u);
    EXPECT_EQ(BankNameBucket("ALPHA"), 83u);
    const size_t third = 253 + 20;  // the record of "alPhA"
    struct {
        const char* what;
        u32 thirdFlags;
        const char* lookup;
        s32 code;
        char data;  // 0: nothing read
    } cases[] = {
        {"read last, found first", 0, "Alpha", BANK_OK, '3'},
        {"same", 0, "alPhA", BANK_OK, '3'},
        {"alone in its bucket", 0, "alpha", BANK_OK, '2'},
        {"equal ignoring case, other bucket", 0, "ALPHA", BANK_ENTRY_NOT_FOUND, 0},
        {"the later one deleted", 5, "Alpha", BANK_ENTRY_DELETED, 0},
        {"the later one hidden", 2, "Alpha", BANK_OK, '1'},
        {"the later one hidden", 2, "alPhA", BANK_OK, '1'},
    };
    for (const auto& c : cases) {
        std::vector<u8> bytes = base;
        if (c.thirdFlags != 0) {
            Put32(bytes, third + 4, c.thirdFlags);
            SealBlock(bytes, 253);
        }
        BankFile* bank = nullptr;
        ASSERT_EQ(Open(bytes, &bank), BANK_OK) << c.what;
        BankEntryRef* ref = nullptr;
        EXPECT_EQ(BANK_find_entry(bank, &ref, c.lookup), c.code) << c.what << " " << c.lookup;
        char data = 0;
        void* p = &data;
        if (c.code == BANK_OK) {
            EXPECT_EQ(BankReadVerifyEntry(bank, c.lookup, &p, nullptr), BANK_OK) << c.what;
        }
        EXPECT_EQ(data, c.data) << c.what << " " << c.lookup;
        // Enumeration shows every visible entry in stored order.
        std::string names;
        BankEntryRef* it = nullptr;
        _BANKENTRYINFO info{};
        while (BankEnumEntries(bank, &it, &info) == BANK_OK) names += std::string(info.entryName) + " ";
        EXPECT_EQ(names, c.thirdFlags == 2 ? "Alpha alpha " : "Alpha alpha alPhA ") << c.what;
        BankClose(bank);
    }
}

TEST(BankWriterTest, RefusesASecondVisibleEntryOfOneName) {
    BankWriter writer;
    EXPECT_TRUE(writer.Add(Entry("A.evt", "x")));
    EXPECT_FALSE(writer.Add(Entry("A.evt", "y")));
    EXPECT_FALSE(writer.Add(Entry("a.EVT", "y")));
    EXPECT_FALSE(writer.Add(Entry("A.evt", "y", BANK_FLAG_DELETED)));
    EXPECT_TRUE(writer.Add(Entry("A.evt", "old", BANK_FLAG_HIDDEN)));
    EXPECT_TRUE(writer.Add(Entry("B.evt", "z")));
    EXPECT_EQ(writer.GetEntries().size(), 3u);
}

// Reading by reference sizes by that entry; its data is checked against the
// file before anything is allocated.
TEST_F(BankFileTest, ReadingAReferenceChecksItsDataFirst) {
    std::vector<u8> bytes = OneEntry();
    BankFile* bank = nullptr;
    ASSERT_EQ(Open(bytes, &bank), BANK_OK);
    BankEntryRef* ref = nullptr;
    ASSERT_EQ(BANK_find_entry(bank, &ref, "A.evt"), BANK_OK);
    EXPECT_EQ(BankCheckEntryData(bank, ref), BANK_OK);
    std::vector<u8> data(ref->storedSize);
    void* p = data.data();
    s32 got = 0;
    EXPECT_EQ(BankReadVerifyRef(bank, ref, &p, &got), BANK_OK);
    EXPECT_EQ(std::string(data.begin(), data.end()), "X=9;3;\n");
    EXPECT_EQ(got, 7);
    BankClose(bank);

    const u32 sizes[] = {0xFFFFFF00u, 0x10000000u, 94};  // 94: one byte past the 201-byte file
    for (u32 size : sizes) {
        bytes = OneEntry();
        Put32(bytes, 115 + 20 + 20, size);
        SealBlock(bytes, 115);
        ASSERT_EQ(Open(bytes, &bank), BANK_OK);
        ASSERT_EQ(BANK_find_entry(bank, &ref, "A.evt"), BANK_OK);
        EXPECT_EQ(BankCheckEntryData(bank, ref), BANK_TRUNCATED) << size;
        void* none = nullptr;
        EXPECT_EQ(BankReadVerifyRef(bank, ref, &none, nullptr), BANK_TRUNCATED) << size;
        EXPECT_EQ(none, nullptr);
        BankClose(bank);
    }
}

TEST_F(BankFileTest, EveryTruncationFailsCleanly) {
    const std::vector<u8> full = OneEntry();
    for (size_t n = 0; n < full.size(); ++n) {
        BankFile* bank = nullptr;
        const s32 code = Open(std::vector<u8>(full.begin(), full.begin() + long(n)), &bank);
        EXPECT_TRUE(code == BANK_TRUNCATED || code == BANK_FILE_ACCESS_ERROR) << n << " gives " << code;
        EXPECT_EQ(bank, nullptr);
    }
}

TEST_F(BankFileTest, MutationFuzz) {
    BankWriter writer;
    writer.Add(Entry("A.evt", "X=9;3;\n"));
    writer.Add(Entry("B.pst", "P=0x1\nVolume=1\n=\n\n", 4));
    writer.Add(Entry("C.snd", std::string(40, 'c'), 0, 32));
    bank_layout layout;
    layout.EntriesPerBlock = 2;
    const std::vector<u8> original = writer.Write(layout);
    std::mt19937 rng(2024);
    int opened = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<u8> bytes = original;
        const int flips = 1 + int(rng() % 4);
        for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = u8(rng());
        // Re-seal so mutations reach the directory parser, not only the CRC check.
        SealHeader(bytes);
        const u32 first = Le32(bytes, 100);
        if (first + 20 <= bytes.size() && Le32(bytes, first + 4) <= bytes.size() - first && rng() % 4) {
            if (Le32(bytes, first + 4) >= 12) SealBlock(bytes, first);
        }
        BankFile* bank = nullptr;
        if (Open(bytes, &bank) != BANK_OK) continue;
        ++opened;
        BankEntryRef* it = nullptr;
        _BANKENTRYINFO info{};
        while (BankEnumEntries(bank, &it, &info) == BANK_OK) {
            void* data = nullptr;
            BankReadVerifyEntry(bank, info.entryName, &data, nullptr);
            BankFreeReadEntry(bank, &data);
        }
        BankClose(bank);
    }
    EXPECT_GT(opened, 0);
}

}  // namespace
