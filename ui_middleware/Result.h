#pragma once
// The signed result code of every middleware operation: 0 success, above 0 a
// notice, below 0 a failure. Operations return it as a plain signed integer.
#include <cstdint>

namespace vesk {

class Result {
public:
    // The codes, one vocabulary for the whole middleware.
    enum Code : std::int32_t {
        kOk = 0,
        kEventIgnored = 1,
        kCoreNotice = 3,
        kCoreBusy = 4,
        kCoreDataError = 5,
        kNoFrameDue = 6,
        kPending = 7,
        kFailed = -1,
        kCoreError1 = -2,
        kCoreError9 = -3,
        kCoreError11 = -4,
        kOpenFailed = -5,
        kCoreError2 = -7,
        kCoreError3 = -8,
        kCoreError6 = -10,
        kNoMovie = -11,
        kBadArgument = -12,
        kNoPrivateState = -13,
        kNotImplemented = -18,
        kLanguageLocked = -19,
        kNotAvailable = -20,
        kOutsideViewport = -21,
        kCoreError15 = -22,
        kBadFontDescriptor = -24,
        kNoPreloadedBuffer = -26,
        kNoElement = -27,
        kNoTweenPlayer = -28,
        kCoreError13 = -29,
        kCoreStopped = -30,
        kPlayerStopped = -31,
        kCoreError7 = -32,
        kMovieGone = -34,
        kOtherPlayer = -35,
    };

    constexpr Result(std::int32_t code = kOk) : m_code(code) {}
    constexpr bool HasFailed() const { return m_code < 0; }
    constexpr operator std::int32_t() const { return m_code; }

private:
    std::int32_t m_code;
};

}  // namespace vesk
