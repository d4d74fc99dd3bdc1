#pragma once
// The checksums of a sound bank container ("SNDBFile") written anew over
// its bytes as they stand: the header's, each directory block's and each
// entry's data, found by following the layout the bank reader follows. A
// harness seals a mutated bank with it so that the mutation reaches the
// reader's parsers, not only its checksum test.
//
// The bytes are hostile like any input: every offset and size is checked
// against them, the block chain is walked at most once per block a bank of
// that length can hold, and whatever does not fit is left as it is (the
// reader refuses it there).
#include <vector>

#include "platform/os/OSTypes.h"

namespace fuzz {

class BankChecksums {
public:
    // Entry data first, then the blocks holding the records that name it,
    // then the header: each checksum covers what the ones before wrote.
    // Returns how many checksums were written.
    static u32 Seal(std::vector<u8>& bytes);
};

}  // namespace fuzz
