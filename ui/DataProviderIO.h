#pragma once
// How every data provider reads a movie's parameters and writes its answers.
//
// Reading: numbers truncate toward zero; NaN reads 0; signed integers
// saturate at the 32-bit bounds; unsigned ones read negatives as 0 and
// 2^32 and above as 4294967295. A missing or non-number element reads 0, a
// missing or non-string one "", a missing or non-boolean one false.
// Writing: texts go out as UTF-16 strings (no text as ""), whole numbers as
// doubles, flags as booleans, in the order the caller sets them.
#include <cstdint>

#include "base/core/String.h"
#include "ui_middleware/ASArray.h"
#include "ui_middleware/DataProvider.h"

namespace DataProviderIO {

// Conversions of one number as read from a movie.
std::int32_t ToInt(double number);
std::uint32_t ToUnsigned(double number);

// index + count, held at the largest index instead of wrapping past it.
unsigned long RangeEnd(unsigned long index, unsigned long count);

// The parameter array's length; 0 when it has none.
unsigned long Count(const vesk::ASArray& params);
// The element's number as is; 0 when missing or not a number.
double ReadNumber(const vesk::ASArray& params, unsigned long index);
std::int32_t ReadInt(const vesk::ASArray& params, unsigned long index);
std::uint32_t ReadUnsigned(const vesk::ASArray& params, unsigned long index);
String ReadString(const vesk::ASArray& params, unsigned long index);
bool ReadBool(const vesk::ASArray& params, unsigned long index);

// Members of an item the movie hands over (Replace): true and the value only
// when the member is there with that type; value stays as it was otherwise.
bool TryGetNumber(const vesk::ASObject& item, const char* name, double& value);
bool TryGetBool(const vesk::ASObject& item, const char* name, bool& value);
bool TryGetString(const vesk::ASObject& item, const char* name, String& value);

// Answer members; nothing happens once the object's movie is gone.
void SetString(vesk::ASObject& object, const char* name, const String& text);
void SetString(vesk::ASObject& object, const char* name, const char* text);
void SetNumber(vesk::ASObject& object, const char* name, double number);
void SetBool(vesk::ASObject& object, const char* name, bool flag);
// One string element appended to an array.
void PushString(vesk::ASArray& array, const String& text);

// Status 0 with an empty array of the player: the provider's bound player,
// which the middleware's calls always have (never null).
vesk::DataProvider::DataResult NoData(vesk::Player* player);
// Status 2 with the array.
vesk::DataProvider::DataResult Data(const vesk::ASArray& array);
// The empty parameter array the short request forms pass on.
vesk::ASArray EmptyParams(vesk::Player* player);

}  // namespace DataProviderIO
