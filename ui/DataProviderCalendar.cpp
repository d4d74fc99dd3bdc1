/*
 * Answers calendar requests from the player's profile, with the number of parameters choosing the
 * form of the answer. The two shorter overloads pass an empty parameter list and so get the start
 * month. Index and count have no effect.
 */
#include "ui/DataProviderCalendar.h"

#include "profile/PlayerProfile.h"
#include "ui/DataProviderIO.h"

std::int32_t DataProviderCalendar::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderCalendar::Request(unsigned long index) {
    return Request(index, 1, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderCalendar::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderCalendar::Request(unsigned long index, unsigned long count,
                                                             const vesk::ASArray& params) {
    (void)index;
    (void)count;
    vesk::Player* player = GetPlayer();
    const EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    const unsigned long n = DataProviderIO::Count(params);
    // Checked before any parameter is read, so the reads below find at least two entries. Without
    // a profile there is nothing to show, whatever was asked.
    if (profile == nullptr || (n != 0 && n != 2 && n != 5)) return DataProviderIO::NoData(player);
    vesk::ASArray answer(player);
    if (n == 0) {
        vesk::ASObject start(player);
        profile->GetCalendarStartMonth().ToObject(start);
        answer.Push(start);
        return DataProviderIO::Data(answer);
    }
    const int year = DataProviderIO::ReadInt(params, 0);
    const int month = DataProviderIO::ReadInt(params, 1);
    // The month is looked up with day 0; the five-parameter form passes its chosen day separately
    // below.
    const EProfile::CCalendarMonth calendarMonth = profile->GetCalendarMonth(EProfile::SDate(year, month, 0));
    if (n == 2) {
        // Two parameters fill the answer array directly, while five build a single view object
        // that is pushed as its only element.
        calendarMonth.ToObject(answer);
    } else {
        const EProfile::SDate day(year, month, DataProviderIO::ReadInt(params, 2));
        vesk::ASObject view(player);
        calendarMonth.ToObject(view, day, DataProviderIO::ReadInt(params, 3), DataProviderIO::ReadInt(params, 4));
        answer.Push(view);
    }
    return DataProviderIO::Data(answer);
}
