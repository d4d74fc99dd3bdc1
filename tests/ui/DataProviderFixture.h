#pragma once
// Data providers bound to a movie object as the middleware binds them, so
// that they find their player; parameter arrays made from a short list.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui_middleware/ASDump.h"
#include "ui_middleware/DataProviderPrivate.h"
#include "ui_middleware/NativeObject.h"

namespace ui_test {

// One element of a parameter array.
struct Param {
    enum Kind { kNumber, kText, kFlag, kUndefined } kind;
    double number = 0;
    std::u16string text;
    bool flag = false;
    Param(double n) : kind(kNumber), number(n) {}
    Param(int n) : kind(kNumber), number(n) {}
    Param(const char16_t* t) : kind(kText), text(t) {}
    Param(bool f) : kind(kFlag), flag(f) {}
    static Param Flag(bool f) {
        Param p(0);
        p.kind = kFlag;
        p.flag = f;
        return p;
    }
    static Param Undefined() {
        Param p(0);
        p.kind = kUndefined;
        return p;
    }
};

// Binds providers to objects of the host's movie and hands them back at the end.
class ProviderBinder {
public:
    explicit ProviderBinder(vesk_test::MovieHost& host) : movie(host) {}
    ~ProviderBinder() {
        for (vesk::NativeObject* binding : bindings) vesk::NativeObject::Factory::Destroy(binding);
        objects.clear();
    }
    ProviderBinder(const ProviderBinder&) = delete;
    ProviderBinder& operator=(const ProviderBinder&) = delete;

    // Binds provider (the middleware's factory takes it over) to a new movie object.
    template <class T>
    T* Bind(T* provider) {
        movie.factory.makeProvider = [provider](vesk::Player*, const char16_t*) -> vesk::DataProvider* {
            return provider;
        };
        objects.push_back(std::make_unique<vesk::ASObject>(movie.P()));
        vesk::ASValue name(movie.P());
        name.Set(u"TestProvider");
        vesk::NativeObject* binding = vesk::DataProviderPrivate::Create(movie.P(), *objects.back(), 1, &name);
        movie.factory.makeProvider = nullptr;
        EXPECT_NE(binding, nullptr);
        if (binding != nullptr) bindings.push_back(binding);
        return provider;
    }
    vesk::ASArray Params(std::initializer_list<Param> params) { return Params(std::vector<Param>(params)); }
    vesk::ASArray Params(const std::vector<Param>& params) {
        vesk::ASArray array(movie.P());
        for (const Param& p : params) {
            vesk::ASValue value(movie.P());
            switch (p.kind) {
                case Param::kNumber: value.Set(p.number); break;
                case Param::kText: value.Set(p.text.c_str()); break;
                case Param::kFlag: value.Set(p.flag); break;
                case Param::kUndefined: break;
            }
            array.Push(value);
        }
        return array;
    }

private:
    vesk_test::MovieHost& movie;
    std::vector<vesk::NativeObject*> bindings;
    std::vector<std::unique_ptr<vesk::ASObject>> objects;  // the bound objects, kept to the end
};

class DataProviderTest : public ::testing::Test {
protected:
    vesk::Player* P() { return movie.P(); }
    template <class T>
    T* Bind(T* provider) {
        return binder.Bind(provider);
    }
    vesk::ASArray Params(std::initializer_list<Param> params) { return binder.Params(params); }

    vesk_test::MovieHost movie;
    ProviderBinder binder{movie};
};

}  // namespace ui_test
