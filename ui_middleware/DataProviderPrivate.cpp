/*
 * Connects a script object to a game provider. Create asks the game's factory for the provider
 * named by the script, builds the binding in the player's memory and registers the wrappers under
 * their script names. A script call then enters a static wrapper, which checks and converts the
 * arguments, calls the provider and returns the answer as a value of the same player. The binding
 * owns the provider and hands it back to the factory when destroyed.
 */
#include "ui_middleware/DataProviderPrivate.h"

#include <cmath>
#include <new>

#include "ui_middleware/DefaultBasicString.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/Factory.h"

namespace vesk {

// Scripts call the functions by these exact names, so changing one breaks the movies that use it.
const char* const DataProviderPrivate::ms_requestFunctionName = "request";
const char* const DataProviderPrivate::ms_getLengthFunctionName = "getLength";
const char* const DataProviderPrivate::ms_insertAtFunctionName = "insertAt";
const char* const DataProviderPrivate::ms_replaceFunctionName = "replace";
const char* const DataProviderPrivate::ms_removeFunctionName = "remove";

namespace {

// The cast is unchecked; it holds because Create registers the wrappers on bindings it has just
// built.
DataProviderPrivate* Binding(NativeObject* self) { return static_cast<DataProviderPrivate*>(self); }

// A number argument as an unsigned 32-bit value; false for any other type.
bool NumberArgument(const ASValue& value, std::uint32_t& out) {
    double number = 0;
    if (value.Get(number).HasFailed()) return false;
    out = DataProviderPrivate::ToUnsigned(number);
    return true;
}

// A refused request still answers with a complete object, status 0 and a new empty array, so a
// script can read data without testing for it.
ASValue NoData(Player* player) {
    return FromDataResult(DataProvider::DataResult(DataProvider::kNoData, ASArray(player)), player);
}

// The double parameter also converts the providers' integer answers; an int passed straight to Set
// would be ambiguous between the number and boolean overloads.
ASValue Number(Player* player, double number) {
    ASValue value(player);
    value.Set(number);
    return value;
}

ASValue ChangeWrapper(NativeObject* self, unsigned short argc, const ASValue* args, bool insert) {
    Player* player = self->GetPlayer();
    ASValue answer(player);
    // A wrong argument count returns the new value as it is, unlike wrong argument types, which
    // answer -1.
    if (argc != 2) return answer;
    std::uint32_t index = 0;
    ASValue::ValueType type = ASValue::kUndefined;
    // The exact type is required, so an array is refused as an item too.
    if (!NumberArgument(args[0], index) || args[1].GetType(type).HasFailed() || type != ASValue::kObject) {
        return Number(player, -1);
    }
    ASObject item(player);
    if (args[1].Get(item).HasFailed()) return Number(player, -1);
    DataProvider* provider = Binding(self)->GetProvider();
    return Number(player, insert ? provider->InsertAt(index, item) : provider->Replace(index, item));
}

}  // namespace

// For example 3.9 gives 3, -2 gives 0 and 5000000000 gives 4294967295.
std::uint32_t DataProviderPrivate::ToUnsigned(double number) {
    if (!(number > 0)) return 0;  // NaN too
    // Converting a double outside the target's range is undefined in C++, so it is capped before
    // the cast.
    if (number >= 4294967296.0) return 4294967295u;
    return std::uint32_t(number);
}

DataProviderPrivate::DataProviderPrivate(Player* player, ASObject& object, DataProvider* provider)
    : NativeObject(player, object), m_provider(provider) {}

DataProviderPrivate::~DataProviderPrivate() {
    // The factory made the provider and must be the one to delete it, so it has to outlive the
    // bindings.
    if (m_provider != nullptr) Engine::GetFactory()->Delete(m_provider);
    m_provider = nullptr;
}

NativeObject* DataProviderPrivate::Create(Player* player, ASObject& object, unsigned short argc,
                                          const ASValue* args) {
    ASValue::ValueType type = ASValue::kUndefined;
    // The count and pointer are tested before args[0] is read.
    if (argc != 1 || args == nullptr || args[0].GetType(type).HasFailed() || type != ASValue::kString) return nullptr;
    DefaultBasicString<char16_t> name{DefaultContainerInterface(player)};
    if (args[0].Get(name).HasFailed()) return nullptr;
    DataProvider* provider = Engine::GetFactory()->MakeDataProvider(player, name.CStr() != nullptr ? name.CStr() : u"");
    if (provider == nullptr) return nullptr;
    void* memory = MemAllocStub::AllocAligned(sizeof(DataProviderPrivate), 8, player, nullptr, 0);
    if (memory == nullptr) {
        // No binding exists yet whose destructor would return the provider, so it is handed back
        // here.
        Engine::GetFactory()->Delete(provider);
        return nullptr;
    }
    auto* binding = new (memory) DataProviderPrivate(player, object, provider);
    // Until this call the provider's GetPlayer answers null, so it cannot rely on its player while
    // being made.
    provider->SetDataProviderPrivate(binding);
    binding->SetFunction(ms_requestFunctionName, &Request_Wrapper);
    binding->SetFunction(ms_getLengthFunctionName, &GetLength_Wrapper);
    binding->SetFunction(ms_insertAtFunctionName, &InsertAt_Wrapper);
    binding->SetFunction(ms_replaceFunctionName, &Replace_Wrapper);
    binding->SetFunction(ms_removeFunctionName, &Remove_Wrapper);
    return binding;
}

ASValue DataProviderPrivate::Request_Wrapper(NativeObject* self, unsigned short argc, const ASValue* args) {
    Player* player = self->GetPlayer();
    DataProviderPrivate* binding = Binding(self);
    std::uint32_t start = 0, count = 0;
    // The count picks the overload: request(10) asks for one index, request(10, 5) for a start and
    // count, and a third argument must be an array. Zero arguments stop here before args[0] is
    // read.
    if (argc == 0 || argc > 3 || !NumberArgument(args[0], start)) return NoData(player);
    if (argc == 1) return FromDataResult(binding->Request(start), player);
    if (!NumberArgument(args[1], count)) return NoData(player);
    if (argc == 2) return FromDataResult(binding->Request(start, count), player);
    // Made for this player first, because Get only fills a live handle of the same movie.
    ASArray arguments(player);
    if (args[2].Get(arguments).HasFailed()) return NoData(player);
    return FromDataResult(binding->Request(start, count, arguments), player);
}

ASValue DataProviderPrivate::GetLength_Wrapper(NativeObject* self, unsigned short argc, const ASValue*) {
    if (argc != 0) return Number(self->GetPlayer(), -1);
    return Number(self->GetPlayer(), Binding(self)->GetProvider()->GetLength());
}

ASValue DataProviderPrivate::InsertAt_Wrapper(NativeObject* self, unsigned short argc, const ASValue* args) {
    return ChangeWrapper(self, argc, args, true);
}

ASValue DataProviderPrivate::Replace_Wrapper(NativeObject* self, unsigned short argc, const ASValue* args) {
    return ChangeWrapper(self, argc, args, false);
}

ASValue DataProviderPrivate::Remove_Wrapper(NativeObject* self, unsigned short argc, const ASValue* args) {
    std::uint32_t index = 0;
    // The chain stops at the first failure, so a wrong count or a non-number answers false without
    // the provider being asked.
    const bool removed = argc == 1 && NumberArgument(args[0], index) && Binding(self)->GetProvider()->Remove(index);
    ASValue value(self->GetPlayer());
    value.Set(removed);
    return value;
}

}  // namespace vesk
