// The sound bank harness's sealed form: the input's checksums written anew
// before the event system opens it.
#include <vector>

#include "tools/fuzz/BankChecksums.h"
#include "tools/fuzz/GameLoaders.h"
#include "tools/halctool/HalcTool.h"

namespace fuzz {

int GameLoaders::SoundBankSealed(const char* path) {
    {
        // Gone before the bank opens: the heap's budget is the loader's.
        std::vector<u8> bytes;
        if (!halctool::ReadHostFile(path, bytes)) return halctool::Fail("'%s': cannot read", path);
        BankChecksums::Seal(bytes);
        if (!halctool::WriteHostFile(path, bytes.data(), bytes.size())) {
            return halctool::Fail("'%s': cannot write", path);
        }
    }
    return SoundBank(path);
}

}  // namespace fuzz
