#pragma once
// Game-side doubles for resource tests: a counting factory whose objects
// check they go back once to their maker, file readers of every behaviour,
// textures, sounds and gradients that load now, later or never; and a
// started engine over counting allocation hooks that must end at zero.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui_middleware/DataProvider.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/Factory.h"
#include "ui_middleware/FileReader.h"
#include "ui_middleware/Gradient.h"
#include "ui_middleware/Sound.h"
#include "ui_middleware/Texture.h"

namespace vesk_test {

// Counts live blocks of the middleware, and the allocations that named a
// source place (the middleware names none); thread-safe.
class CountingHooks {
public:
    CountingHooks() {
        s_live = 0;
        s_placed = 0;
        s_largest = 0;
        Refuse(0, 0);
        vesk::Engine::SetMemAllocHook(&Alloc, &Free);
    }
    ~CountingHooks() {
        Refuse(0, 0);
        vesk::Engine::SetMemAllocHook(nullptr, nullptr);
    }
    static long Live() { return s_live.load(); }
    static long Placed() { return s_placed.load(); }
    static void ResetPlaced() { s_placed = 0; }
    // The largest block asked for since the hooks were set.
    static std::uint32_t Largest() { return s_largest.load(); }
    // From the n-th allocation on (1: the next one), `count` allocations
    // answer null (-1: every one); Refuse(0, 0) ends it. For one thread.
    static void Refuse(long n, long count = 1) {
        s_pass = n > 0 ? n - 1 : 0;
        s_refuse = count;
    }
    static void* Alloc(std::uint32_t size, std::uint32_t alignment, vesk::Player*,
                       const vesk::Engine::AllocInfo& info) {
        if (s_refuse != 0) {
            if (s_pass == 0) {
                if (s_refuse > 0) --s_refuse;
                return nullptr;
            }
            --s_pass;
        }
        ++s_live;
        for (std::uint32_t seen = s_largest.load(); size > seen && !s_largest.compare_exchange_weak(seen, size);) {
        }
        if (info.file != nullptr || info.line != 0) ++s_placed;
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    static void Free(void* block) {
        --s_live;
        std::free(block);
    }

private:
    static inline std::atomic<long> s_live{0};
    static inline std::atomic<long> s_placed{0};
    static inline std::atomic<long> s_pass{0};
    static inline std::atomic<long> s_refuse{0};
    static inline std::atomic<std::uint32_t> s_largest{0};
};

// How a double answers its load call and its polls.
struct Behaviour {
    int loadResult = 0;        // 7: background, polled
    int pollsUntilDone = 0;    // polls answering "not yet" before the end
    bool asyncFails = false;   // the background load ends failed
    // File readers only.
    std::string bytes;         // the file
    int sizeResult = 0;
    int preloadResult = -18;   // >= 0: the bytes are preloaded
    int readResult = 0;
    long readShort = 0;        // bytes the read leaves out
    // Textures only.
    int sizeAnswer = 0;
    unsigned long width = 1, height = 1;
    int swfAnswer = -1;           // CreateForSwf's answer (-1: refused)
    unsigned long swfBytes = 0;   // and the size it reports
};

template <typename Base>
class Double : public Base {
public:
    explicit Double(const Behaviour& b) : behaviour(b) {}
    bool HasAsyncLoadCompleted() const override { return Done() && !behaviour.asyncFails; }
    bool HasAsyncLoadFailed() const override { return Done() && behaviour.asyncFails; }
    // A third thread may complete it at any time.
    void Complete() { completed = true; }

    Behaviour behaviour;
    std::string path;
    std::atomic<bool> completed{false};
    mutable std::atomic<int> polls{0};
    std::atomic<int> deletes{0};

private:
    bool Done() const {
        if (completed) return true;
        return ++polls > behaviour.pollsUntilDone && behaviour.pollsUntilDone >= 0;
    }
};

class TestReader : public Double<vesk::FileReader> {
public:
    using Double::Double;
    vesk::Result Open(const char* p) override {
        path = p;
        return behaviour.loadResult;
    }
    vesk::Result Read(unsigned char* destination, unsigned long size, unsigned long& got) override {
        got = size - static_cast<unsigned long>(behaviour.readShort);
        std::memcpy(destination, behaviour.bytes.data(), got < behaviour.bytes.size() ? got : behaviour.bytes.size());
        return behaviour.readResult;
    }
    vesk::Result GetFileSize(unsigned long& size) const override {
        size = behaviour.bytes.size();
        return behaviour.sizeResult;
    }
    vesk::Result GetPreloadedBuffer(unsigned char*& data) override {
        data = behaviour.preloadResult >= 0 ? reinterpret_cast<unsigned char*>(behaviour.bytes.data()) : nullptr;
        return behaviour.preloadResult;
    }
};

class TestTexture : public Double<vesk::Texture> {
public:
    using Double::Double;
    vesk::Result Load(const char* p) override {
        path = p;
        return behaviour.loadResult;
    }
    vesk::Result GetSize(unsigned long& w, unsigned long& h) const override {
        w = behaviour.width;
        h = behaviour.height;
        return behaviour.sizeAnswer;
    }
    vesk::Result CreateForSwf(unsigned long w, unsigned long h, unsigned long& bytes) override {
        swfWidth = w;
        swfHeight = h;
        bytes = behaviour.swfBytes;
        return behaviour.swfAnswer;
    }
    struct Fill {
        unsigned long a, b, c;
        ColorFormat format;
        const unsigned char* data;
    };
    void FillForSwf(unsigned long a, unsigned long b, unsigned long c, ColorFormat format,
                    const unsigned char* data) override {
        fills.push_back({a, b, c, format, data});
    }
    unsigned long swfWidth = 0, swfHeight = 0;
    std::vector<Fill> fills;
};

class TestSound : public Double<vesk::Sound> {
public:
    using Double::Double;
    vesk::Result Load(const char* p) override {
        path = p;
        return behaviour.loadResult;
    }
};

class TestGradient : public Double<vesk::Gradient> {
public:
    using Double::Double;
    vesk::Result Build(const vesk::GradientInfo&) override { return behaviour.loadResult; }
};

// Makes doubles with per-path behaviours (default: load at once); checks
// that every object comes back once, to this factory.
class CountingFactory : public vesk::Factory {
public:
    ~CountingFactory() override { Check(); }
    vesk::FileReader* MakeFileReader() const override { return Make<TestReader>(readers, reader); }
    vesk::Texture* MakeTexture() const override { return Make<TestTexture>(textures, texture); }
    vesk::Gradient* MakeGradient() const override { return Make<TestGradient>(gradients, gradient); }
    vesk::Sound* MakeSound() const override { return Make<TestSound>(sounds, sound); }
    void Delete(vesk::FileReader* o) const override { Back(o); }
    void Delete(vesk::Gradient* o) const override { Back(o); }
    void Delete(vesk::Texture* o) const override { Back(o); }
    void Delete(vesk::Sound* o) const override { Back(o); }
    // Data providers: made by the test's function (none without), each
    // handed back once.
    vesk::DataProvider* MakeDataProvider(vesk::Player* player, const char16_t* name) const override {
        ++providerRequests;
        vesk::DataProvider* made = makeProvider ? makeProvider(player, name) : nullptr;
        std::lock_guard<std::mutex> hold(m_lock);
        if (made != nullptr) m_providers.insert(made);
        return made;
    }
    void Delete(vesk::DataProvider* o) const override {
        ++providersDeleted;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            EXPECT_EQ(m_providers.erase(o), 1u) << "provider handed back twice";
        }
        delete o;
    }
    std::function<vesk::DataProvider*(vesk::Player*, const char16_t*)> makeProvider;
    mutable std::atomic<int> providerRequests{0};
    mutable std::atomic<int> providersDeleted{0};

    // Every object made is back.
    void Check() const {
        std::lock_guard<std::mutex> hold(m_lock);
        EXPECT_TRUE(m_live.empty()) << m_live.size() << " game objects never handed back";
        EXPECT_TRUE(m_providers.empty()) << m_providers.size() << " providers never handed back";
    }
    std::size_t TexturesMade() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return textures.size();
    }
    // From any thread: textures made from index first on finish their
    // background load.
    void CompleteTextures(std::size_t first = 0) const {
        std::lock_guard<std::mutex> hold(m_lock);
        for (std::size_t i = first; i < textures.size(); ++i) textures[i]->Complete();
    }
    long Live() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return long(m_live.size());
    }

    Behaviour reader, texture, gradient, sound;
    bool makeNothing = false;
    mutable std::vector<TestReader*> readers;
    mutable std::vector<TestTexture*> textures;
    mutable std::vector<TestGradient*> gradients;
    mutable std::vector<TestSound*> sounds;

private:
    template <typename T, typename List>
    T* Make(List& list, const Behaviour& b) const {
        if (makeNothing) return nullptr;
        std::lock_guard<std::mutex> hold(m_lock);
        T* object = new T(b);
        list.push_back(object);
        m_live.insert(object);
        return object;
    }
    template <typename T>
    void Back(T* object) const {
        std::lock_guard<std::mutex> hold(m_lock);
        EXPECT_EQ(m_live.erase(object), 1u) << "handed back twice or to the wrong factory";
        delete object;
    }

    mutable std::mutex m_lock;
    mutable std::set<const vesk::Resource*> m_live;
    mutable std::set<const vesk::DataProvider*> m_providers;
};

// A running engine over counting hooks and the given factory; at the end
// every block of the middleware must be back.
class RunningEngine {
public:
    explicit RunningEngine(const vesk::Factory* factory = nullptr) {
        vesk::Engine::SetFactory(factory);
        EXPECT_EQ(vesk::Engine::Start(), 0);
    }
    ~RunningEngine() {
        vesk::Engine::Shutdown();
        vesk::Engine::SetFactory(nullptr);
        EXPECT_EQ(CountingHooks::Live(), 0) << "middleware blocks left after shutdown";
    }

private:
    CountingHooks m_hooks;
};

}  // namespace vesk_test
