#pragma once
// Names the rows of a call-out table that are not the port's own members.
#include <string>
#include <vector>

#include "ui_middleware/SIFunctions.h"

namespace vesk_test {

// A template, so that only the class that declares a row is asked for it.
template <typename Port, typename Rendering>
std::vector<std::string> RowsNotThePortsOf(const SI_CalloutTable& table, int& rows) {
    std::vector<std::string> wrong;
    rows = 0;
#define SWF_SI(form, result, callout, entry, params, args)                                                   \
    ++rows;                                                                                                  \
    if constexpr (requires { &Port::entry; }) {                                                 \
        if (table.entry != &Port::entry) wrong.push_back(#entry);                               \
    } else {                                                                                                 \
        if (table.entry != &Rendering::entry) wrong.push_back(#entry);                      \
    }
#include "platform/swf/SICallouts.def"
#undef SWF_SI
    return wrong;
}

inline std::vector<std::string> RowsNotThePorts(const SI_CalloutTable& table, int& rows) {
    return RowsNotThePortsOf<vesk::SIFunctions, vesk::SIRenderingFunctions>(table, rows);
}

}  // namespace vesk_test
