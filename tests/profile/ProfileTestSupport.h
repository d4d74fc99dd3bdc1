#pragma once
// Writing and reading a profile's "Profile" section as binary XML, and a
// console clock set to a chosen day.
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/files/VectorFile.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "platform/os/OSTime.h"
#include "profile/ProfileData.h"

namespace profiletest {

inline std::vector<unsigned char> WriteProfile(EProfile::CProfileData& data) {
    std::vector<unsigned char> bytes;
    VectorFile file(&bytes);
    BinXmlSerializerFromObject writer(&file);
    writer.SectionBegin("Profile");
    data.Serialize(&writer);
    writer.SectionEnd();
    return bytes;
}

inline void ReadProfile(const std::vector<unsigned char>& bytes, EProfile::CProfileData& data) {
    std::vector<unsigned char> copy = bytes;
    MemoryFile file(copy.data(), u32(copy.size()), false);
    BinXmlSerializerToObject reader(&file);
    reader.SectionBegin("Profile");
    data.Serialize(&reader);
    reader.SectionEnd();
}

// Days from 2000-01-01 (the console clock's start) to the civil date.
inline long long DaysSince2000(int year, int month, int day) {
    const int y = year - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 730425;  // 730425: days from 0000-03-01 to 2000-01-01
}

// Makes the console clock read noon of the given day (virtual time on).
inline void SetToday(int year, int month, int day) {
    OSSetVirtualTime(true);
    const OSTime target = OSSecondsToTicks(DaysSince2000(year, month, day) * 86400 + 12 * 3600);
    OSAdvanceVirtualTime(target - OSGetTime());
}

}  // namespace profiletest
