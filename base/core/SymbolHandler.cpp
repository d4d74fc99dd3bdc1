/*
 * Asks the dynamic linker for the symbol at an address and writes its demangled name, or a fixed
 * text when there is none.
 */
#include "base/core/SymbolHandler.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>

#include "base/core/Sprintf.h"

bool SymbolHandler::GetProcessSymbolName(void* address, char* buffer, unsigned size) {
    int limit = size > 0x7FFFFFFFu ? 0x7FFFFFFF : int(size);
    Dl_info info{};
    if (address != nullptr && dladdr(address, &info) != 0 && info.dli_sname != nullptr) {
        int status = 0;
        char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        // A name that does not demangle, such as that of a C function, is written as the linker
        // gives it.
        xsnprintf(buffer, limit, "%s", status == 0 && plain != nullptr ? plain : info.dli_sname);
        // __cxa_demangle allocates its result with malloc; on failure it is null, which free
        // accepts.
        std::free(plain);
        return true;
    }
    xsnprintf(buffer, limit, "symbol not found.");
    return true;
}

bool SymbolHandler::GetProcessSymbolInfo(void*, char* buffer, unsigned size, unsigned& line) {
    line = 0;
    xsnprintf(buffer, size > 0x7FFFFFFFu ? 0x7FFFFFFF : int(size), "filename not found.");
    return true;
}
