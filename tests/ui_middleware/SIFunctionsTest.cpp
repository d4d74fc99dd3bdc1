// Every row of the core's call-out table has a member of the port with
// exactly its type, so the table takes its address uncast.
#include <gtest/gtest.h>

#include <type_traits>

#include "ui_middleware/SIFunctions.h"

namespace {

template <typename Row, typename Member>
constexpr bool kSameType = std::is_same_v<Row, Member>;

#define SWF_SI(form, result, callout, entry, params, args)                                                 \
    static_assert(                                                                                         \
        []<typename Port, typename Rendering>() {                                                          \
            if constexpr (requires { &Port::entry; }) {                                                    \
                return kSameType<decltype(SI_CalloutTable::entry), decltype(&Port::entry)>;                \
            } else if constexpr (requires { &Rendering::entry; }) {                                        \
                return kSameType<decltype(SI_CalloutTable::entry), decltype(&Rendering::entry)>;           \
            } else {                                                                                       \
                return false;                                                                              \
            }                                                                                              \
        }.template operator()<vesk::SIFunctions, vesk::SIRenderingFunctions>(),                           \
        #entry " is not declared with the row's type");
#include "platform/swf/SICallouts.def"
#undef SWF_SI

TEST(SIFunctions, RowsWrittenByThePortAreItsMembers) {
    SI_CalloutTable table{};
    vesk::SIFunctions::WritePortRows(table);
    EXPECT_EQ(table.SI_GetLocalizedText, &vesk::SIFunctions::SI_GetLocalizedText);
    EXPECT_EQ(table.SI_CacheSound, &vesk::SIFunctions::SI_CacheSound);
    EXPECT_EQ(table.SI_GetTime, nullptr);  // the console clock stays with the host
    EXPECT_EQ(table.SI_BeginRendering, nullptr);
}

}  // namespace
