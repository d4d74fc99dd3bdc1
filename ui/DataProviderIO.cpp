/*
 * Moves values between a movie's arrays and objects and plain C++ types. A read makes a value for
 * the container's player, fetches the element or member into it, checks its type and only then
 * takes the content out; a failure at any of these steps gives the fallback. The integer readers
 * add a saturating conversion on top of the number reader. Writes go the other way, wrapping a C++
 * value for the player before it is set or pushed. No state is kept between calls.
 */
#include "ui/DataProviderIO.h"

#include <climits>
#include <cmath>

#include "ui/Utils.h"
#include "ui/WString.h"
#include "ui_middleware/ASValue.h"

namespace DataProviderIO {

std::int32_t ToInt(double number) {
    // NaN must be caught first: it compares false with both bounds and would reach the cast, which
    // is undefined for it.
    if (std::isnan(number)) return 0;
    if (number <= -2147483648.0) return INT32_MIN;
    // The bounds are tested as doubles before the cast, since casting a number outside the
    // integer's range is undefined. 3e9 gives 2147483647, while -7.9 passes both tests and becomes
    // -7.
    if (number >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(number);  // truncates toward zero
}

std::uint32_t ToUnsigned(double number) {
    if (std::isnan(number) || number <= 0.0) return 0;
    // 4294967295.5 is still below this bound and truncates to 4294967295, so the cast only sees
    // numbers that fit.
    if (number >= 4294967296.0) return UINT32_MAX;
    return static_cast<std::uint32_t>(number);
}

unsigned long RangeEnd(unsigned long index, unsigned long count) {
    // The test subtracts instead of adding, so it cannot wrap itself. Index 5 with count 3 gives
    // 8; index 5 with count ULONG_MAX exceeds the room left and gives ULONG_MAX.
    return count > ULONG_MAX - index ? ULONG_MAX : index + count;
}

unsigned long Count(const vesk::ASArray& params) {
    unsigned long length = 0;
    if (params.GetLength(length).HasFailed()) return 0;
    return length;
}

namespace {

// The element, when there is one; the value belongs to the array's player.
bool DataProviderIOElement(const vesk::ASArray& params, unsigned long index, vesk::ASValue::ValueType wanted,
                           vesk::ASValue& value) {
    if (params.Get(index, value).HasFailed()) return false;
    vesk::ASValue::ValueType type = vesk::ASValue::kOther;
    // The type has to match exactly, so a string "5" is not read as the number 5. The initial
    // kOther is only a placeholder, as a failed GetType already makes the result false.
    return !value.GetType(type).HasFailed() && type == wanted;
}

// Null once the movie is gone: no value can be made for it then.
vesk::Player* DataProviderIOPlayerOf(const vesk::ASObject& object) { return object.GetPlayer(); }

}  // namespace

double ReadNumber(const vesk::ASArray& params, unsigned long index) {
    vesk::Player* player = DataProviderIOPlayerOf(params);
    if (player == nullptr) return 0.0;
    vesk::ASValue value(player);
    double number = 0.0;
    // The order matters: the typed Get runs only after the element was fetched and found to be a
    // number.
    if (!DataProviderIOElement(params, index, vesk::ASValue::kNumber, value) || value.Get(number).HasFailed())
        return 0.0;
    return number;
}

std::int32_t ReadInt(const vesk::ASArray& params, unsigned long index) { return ToInt(ReadNumber(params, index)); }

std::uint32_t ReadUnsigned(const vesk::ASArray& params, unsigned long index) {
    return ToUnsigned(ReadNumber(params, index));
}

String ReadString(const vesk::ASArray& params, unsigned long index) {
    vesk::Player* player = DataProviderIOPlayerOf(params);
    if (player == nullptr) return String("");
    vesk::ASValue value(player);
    CVesk::WString text;
    if (!DataProviderIOElement(params, index, vesk::ASValue::kString, value) || value.Get(text).HasFailed())
        return String("");
    // The movie's text is UTF-16; callers get UTF-8, the form in which the game's ids are
    // compared.
    return CVesk::Utils::ConvertWCharToUTF8(text.CStr());
}

bool ReadBool(const vesk::ASArray& params, unsigned long index) {
    vesk::Player* player = DataProviderIOPlayerOf(params);
    if (player == nullptr) return false;
    vesk::ASValue value(player);
    bool flag = false;
    if (!DataProviderIOElement(params, index, vesk::ASValue::kBoolean, value) || value.Get(flag).HasFailed())
        return false;
    return flag;
}

namespace {

bool DataProviderIOMember(const vesk::ASObject& item, const char* name, vesk::ASValue::ValueType wanted,
                          vesk::ASValue& value) {
    // The counterpart of the element check for named members: a member that can't be fetched and
    // one of another type both give false, so callers can't tell them apart.
    if (item.GetVariable(name, value).HasFailed()) return false;
    vesk::ASValue::ValueType type = vesk::ASValue::kOther;
    return !value.GetType(type).HasFailed() && type == wanted;
}

}  // namespace

bool TryGetNumber(const vesk::ASObject& item, const char* name, double& value) {
    vesk::Player* player = DataProviderIOPlayerOf(item);
    if (player == nullptr) return false;
    vesk::ASValue member(player);
    // Read into a local first, so that the caller's value is written only after the last check has
    // passed and a default set beforehand survives a failure.
    double number = 0.0;
    if (!DataProviderIOMember(item, name, vesk::ASValue::kNumber, member) || member.Get(number).HasFailed())
        return false;
    value = number;
    return true;
}

bool TryGetBool(const vesk::ASObject& item, const char* name, bool& value) {
    vesk::Player* player = DataProviderIOPlayerOf(item);
    if (player == nullptr) return false;
    vesk::ASValue member(player);
    bool flag = false;
    if (!DataProviderIOMember(item, name, vesk::ASValue::kBoolean, member) || member.Get(flag).HasFailed())
        return false;
    value = flag;
    return true;
}

bool TryGetString(const vesk::ASObject& item, const char* name, String& value) {
    vesk::Player* player = DataProviderIOPlayerOf(item);
    if (player == nullptr) return false;
    vesk::ASValue member(player);
    CVesk::WString text;
    if (!DataProviderIOMember(item, name, vesk::ASValue::kString, member) || member.Get(text).HasFailed())
        return false;
    value = CVesk::Utils::ConvertWCharToUTF8(text.CStr());
    return true;
}

namespace {

// A string value of text (UTF-8), "" for none.
bool DataProviderIOStringValue(vesk::ASValue& value, const char* text) {
    // The converted buffer belongs to this function. It has to live until Set has run and is
    // released on success and failure alike; a null result is written as an empty string.
    char16_t* wide = CVesk::Utils::ConvertUTF8ToWChar(text != nullptr ? text : "");
    const bool ok = !value.Set(wide != nullptr ? wide : u"").HasFailed();
    delete[] wide;
    return ok;
}

}  // namespace

void SetString(vesk::ASObject& object, const char* name, const char* text) {
    vesk::Player* player = DataProviderIOPlayerOf(object);
    if (player == nullptr) return;
    vesk::ASValue value(player);
    // The member is set only when the string value could be made; otherwise the object stays
    // without it.
    if (DataProviderIOStringValue(value, text)) object.SetVariable(name, value);
}

void SetString(vesk::ASObject& object, const char* name, const String& text) {
    SetString(object, name, text.c_str());
}

void SetNumber(vesk::ASObject& object, const char* name, double number) {
    vesk::Player* player = DataProviderIOPlayerOf(object);
    if (player == nullptr) return;
    vesk::ASValue value(player);
    value.Set(number);
    object.SetVariable(name, value);
}

void SetBool(vesk::ASObject& object, const char* name, bool flag) {
    vesk::Player* player = DataProviderIOPlayerOf(object);
    if (player == nullptr) return;
    vesk::ASValue value(player);
    value.Set(flag);
    object.SetVariable(name, value);
}

void PushString(vesk::ASArray& array, const String& text) {
    vesk::Player* player = DataProviderIOPlayerOf(array);
    if (player == nullptr) return;
    vesk::ASValue value(player);
    if (DataProviderIOStringValue(value, text.c_str())) array.Push(value);
}

vesk::DataProvider::DataResult NoData(vesk::Player* player) {
    // The result takes an array even when there is no data, so an empty one is made for the
    // player.
    return vesk::DataProvider::DataResult(vesk::DataProvider::kNoData, vesk::ASArray(player));
}

vesk::DataProvider::DataResult Data(const vesk::ASArray& array) {
    return vesk::DataProvider::DataResult(vesk::DataProvider::kData, array);
}

vesk::ASArray EmptyParams(vesk::Player* player) { return vesk::ASArray(player); }

}  // namespace DataProviderIO
