#pragma once
// Binds a movie's "DataProvider" object to the game's provider of that name
// and translates the calls both ways. Number arguments become unsigned
// 32-bit: fractions dropped, NaN and negatives 0, from 2^32 4294967295.
#include "ui_middleware/DataProvider.h"
#include "ui_middleware/NativeObject.h"

namespace vesk {

class DataProviderPrivate : public NativeObject {
public:
    // The native class's create function: exactly one string argument that
    // the game's factory serves, else null.
    static NativeObject* Create(Player* player, ASObject& object, unsigned short argc, const ASValue* args);
    // Gives the provider back to the game's factory.
    ~DataProviderPrivate() override;

    DataProvider::DataResult Request(unsigned long index) { return m_provider->Request(index); }
    DataProvider::DataResult Request(unsigned long start, unsigned long count) {
        return m_provider->Request(start, count);
    }
    DataProvider::DataResult Request(unsigned long start, unsigned long count, const ASArray& arguments) {
        return m_provider->Request(start, count, arguments);
    }
    DataProvider* GetProvider() const { return m_provider; }

    static ASValue Request_Wrapper(NativeObject* self, unsigned short argc, const ASValue* args);
    static ASValue GetLength_Wrapper(NativeObject* self, unsigned short argc, const ASValue* args);
    static ASValue InsertAt_Wrapper(NativeObject* self, unsigned short argc, const ASValue* args);
    static ASValue Replace_Wrapper(NativeObject* self, unsigned short argc, const ASValue* args);
    static ASValue Remove_Wrapper(NativeObject* self, unsigned short argc, const ASValue* args);

    // A movie number as an unsigned 32-bit index or count.
    static std::uint32_t ToUnsigned(double number);

    static const char* const ms_requestFunctionName;
    static const char* const ms_getLengthFunctionName;
    static const char* const ms_insertAtFunctionName;
    static const char* const ms_replaceFunctionName;
    static const char* const ms_removeFunctionName;

private:
    DataProviderPrivate(Player* player, ASObject& object, DataProvider* provider);

    DataProvider* m_provider;
};

}  // namespace vesk
