#pragma once
// A started middleware with one loaded, empty movie: providers are bound to
// it the way a movie's "DataProvider" object binds them, so their answers are
// real objects of that movie. Dump writes an answer as text, members in the
// order they were set, each with its type, for comparison with a literal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/DataProviderFixture.h"
#include "tests/ui_middleware/ASDump.h"
#include "ui_middleware/DataProvider.h"

namespace provider_test {

inline std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// The answer: "status N" and then its data's elements.
inline std::string Dump(const vesk::DataProvider::DataResult& result) {
    return "status " + std::to_string(int(result.status)) + "\n" + JoinedLines(vesk_test::Dump(result.data));
}

inline std::string DumpObject(const vesk::ASObject& object) { return JoinedLines(vesk_test::Dump(object)); }

template <typename Base = ::testing::Test>
class ProviderMovieTestOn : public Base {
protected:
    using Param = ui_test::Param;

    // made, bound to a new object of the movie as the movie's own
    // "DataProvider" objects are; the fixture hands it back at the end.
    template <typename Provider>
    Provider* Bind(Provider* made) {
        return binder.Bind(made);
    }
    // A parameter array of the movie from numbers, texts and flags.
    vesk::ASArray Params(const std::vector<Param>& params) { return binder.Params(params); }

    vesk_test::MovieHost movieHost;
    vesk::Player* player = movieHost.P();  // the movie's player
    ui_test::ProviderBinder binder{movieHost};
};

using ProviderMovieTest = ProviderMovieTestOn<>;

}  // namespace provider_test
