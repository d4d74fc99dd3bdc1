// The fuzzing harness's bank sealing (tools/fuzz/BankChecksums): a bank
// changed anywhere its checksums cover is refused as it is and opens, its
// entries read and verified, once sealed; hostile layouts seal without
// reading outside the bytes.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/sonder/SonderFile.h"
#include "sound/SoundTestSupport.h"
#include "sound/events/BankFile.h"
#include "tools/fuzz/BankChecksums.h"
#include "tools/soundbuild/BankWriter.h"

namespace {

using fuzz::BankChecksums;
using soundbuild::bank_entry;
using soundbuild::bank_layout;
using soundbuild::BankWriter;
using namespace soundtest;

// Two entries in two blocks, the second's data aligned to 32.
std::vector<u8> TwoBlockBank() {
    BankWriter writer;
    for (const auto& [name, text, align] :
         {std::tuple<const char*, const char*, u32>{"A.evt", "X=9;3;\n", 1}, {"B.evt", "Y=1;2;\n", 32}}) {
        bank_entry e;
        e.Name = e.FileName = name;
        e.Data = BankWriter::Text(text);
        e.AssetLength = e.Data.size();
        e.Alignment = align;
        writer.Add(e);
    }
    bank_layout layout;
    layout.EntriesPerBlock = 1;
    return writer.Write(layout);
}

class BankChecksumsTest : public DiscTest {
protected:
    // The bank's open result; with BANK_OK also both entries' read results.
    std::string Read(const std::vector<u8>& bytes) {
        Write("bank.sdsbnk", bytes);
        BankFile* bank = nullptr;
        const s32 opened = BankOpenReadOnly(&bank, "bank.sdsbnk", 0);
        std::string result = "open " + std::to_string(opened);
        if (opened != BANK_OK) return result;
        for (const char* name : {"A.evt", "B.evt"}) {
            void* data = nullptr;
            result += std::string(", ") + name + " " + std::to_string(BankReadVerifyEntry(bank, name, &data, nullptr));
            BankFreeReadEntry(bank, &data);
        }
        BankClose(bank);
        return result;
    }
    // The byte at `at` of the two-block bank changed.
    static std::vector<u8> Changed(size_t at) {
        std::vector<u8> bytes = TwoBlockBank();
        bytes.at(at) ^= 0x20;
        return bytes;
    }
};

// The writer's checksums, worked out on its side, are what sealing writes:
// with all of them zeroed first, sealing gives back the writer's bytes.
TEST_F(BankChecksumsTest, SealingAWrittenBankWithItsChecksumsZeroedGivesItBack) {
    const std::vector<u8> written = TwoBlockBank();
    std::vector<u8> bytes = written;
    Put32(bytes, 16, 0);  // the header's
    u32 checksums = 1;
    for (u32 block = Le32(bytes, 100); block != 0xFFFFFFFF; block = Le32(bytes, block)) {
        Put32(bytes, block + 8, 0);  // the block's
        Put32(bytes, block + 20 + 32, 0);  // its one record's data
        checksums += 2;
    }
    ASSERT_EQ(checksums, 5u);
    EXPECT_EQ(BankChecksums::Seal(bytes), checksums);
    EXPECT_EQ(bytes, written);
}

// A change in the header, in a record (in a block) or in an entry's data
// fails its checksum; sealed, the bank opens and both entries verify.
TEST_F(BankChecksumsTest, AChangedBankIsRefusedAsItIsAndReadOnceSealed) {
    const std::vector<u8> bank = TwoBlockBank();
    const u32 firstBlock = Le32(bank, 100);
    const u32 secondBlock = Le32(bank, firstBlock);
    ASSERT_NE(secondBlock, 0xFFFFFFFFu);
    const struct {
        const char* what;
        size_t at;
        const char* before;
    } cases[] = {
        {"a header word", 24, "open 9"},
        {"the first record's file name", firstBlock + 20 + 52 + 6, "open 9"},
        {"the second record's file name", secondBlock + 20 + 52 + 6 + 4, "open 9"},
        {"the first entry's data", 108, "open 0, A.evt 9, B.evt 0"},
    };
    ASSERT_EQ(Read(bank), "open 0, A.evt 0, B.evt 0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> bytes = Changed(c.at);
        EXPECT_EQ(Read(bytes), c.before);
        BankChecksums::Seal(bytes);
        EXPECT_EQ(Read(bytes), "open 0, A.evt 0, B.evt 0");
    }
}

// Layouts that break the reader's rules are sealed as far as they reach,
// never read outside the bytes (the sanitizers watch), and still refused.
TEST_F(BankChecksumsTest, HostileLayoutsSealWithinTheirBytes) {
    const std::vector<u8> bank = TwoBlockBank();
    const u32 firstBlock = Le32(bank, 100);
    const struct {
        const char* what;
        size_t at;
        u32 value;
        bool opens;
    } cases[] = {
        {"a chain that comes back to its first block", firstBlock, firstBlock, false},
        {"a block running past the end", firstBlock + 4, 0xFFFFFFF0, false},
        {"a block smaller than its header", firstBlock + 4, 4, false},
        {"a first block past the end", 100, 0x7FFFFFF0, false},
        {"a record past its block", firstBlock + 20, 0xFFFFFFFF, false},
        {"data past the end (refused when read)", firstBlock + 20 + 8, 0xFFFFFF00, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> bytes = bank;
        Put32(bytes, c.at, c.value);
        BankChecksums::Seal(bytes);
        Write("bank.sdsbnk", bytes);
        BankFile* opened = nullptr;
        EXPECT_EQ(BankOpenReadOnly(&opened, "bank.sdsbnk", 0) == BANK_OK, c.opens);
        if (opened != nullptr) BankClose(opened);
    }
    std::vector<u8> header(bank.begin(), bank.begin() + 107);  // shorter than a header: left as it is
    EXPECT_EQ(BankChecksums::Seal(header), 0u);
    EXPECT_EQ(header, std::vector<u8>(bank.begin(), bank.begin() + 107));
}

}  // namespace
