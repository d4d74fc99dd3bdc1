#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/ImmediateRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/elements/GameElementBin.h"
#include "engine/elements/GameElementContainer.h"

// Element classes live outside an anonymous namespace: their bins are
// found by plain class name.
namespace {
std::vector<std::string> journal;
}  // namespace

class TestBall : public GameElement {
public:
    explicit TestBall(std::string id_ = "") : id(std::move(id_)) {}
    void Render(RendererInterface*) const override { journal.push_back("render " + id); }
    void Queue() override {}
    void Update(float) override { journal.push_back("update " + id); }
    std::string id;
};

class TestCube : public GameElement {
public:
    void Render(RendererInterface*) const override {}
    void Queue() override {}
    void Update(float) override {}
};

// Derived from a class with a bin: gets a bin of its own.
class TestBouncyBall : public TestBall {
public:
    void Update(float) override { journal.push_back("bouncy update"); }
};

// No bin registered for it.
class TestUnbinned : public TestCube {};

// Records what is queued on it.
class ElementSpyRenderer : public ImmediateRenderer {
public:
    void Queue(RenderObject* object) override { queued.push_back(object); }
    std::vector<RenderObject*> queued;
};

GAME_ELEMENT_BIN_REGISTER(TestBall)
GAME_ELEMENT_BIN_REGISTER(TestCube)
GAME_ELEMENT_BIN_REGISTER(TestBouncyBall)

TEST(GameElementContainerTest, BinTable) {
    GameElementContainer container;
    TestBall a("a"), b("b");
    TestCube cube;
    TestBouncyBall bouncy;
    struct Step {
        enum { ADD, REMOVE } op;
        GameElement* element;
        size_t bins;
        std::vector<size_t> sizes;  // elements per bin, in creation order
    };
    const Step steps[] = {
        {Step::ADD, &a, 1, {1}},                     // the first Ball creates its bin
        {Step::ADD, &b, 1, {2}},                     // the second reuses it
        {Step::ADD, &cube, 2, {2, 1}},
        {Step::ADD, &bouncy, 3, {2, 1, 1}},          // exact class: a bin of its own
        {Step::REMOVE, &cube, 3, {2, 0, 1}},         // an empty bin stays
        {Step::ADD, &cube, 3, {2, 1, 1}},            // and is reused
        {Step::REMOVE, &a, 3, {1, 1, 1}},
        {Step::REMOVE, &a, 3, {1, 1, 1}},            // not contained: ignored
        {Step::ADD, &b, 3, {2, 1, 1}},               // twice: twice in the bin
    };
    for (const Step& step : steps) {
        if (step.op == Step::ADD) container.Add(step.element); else container.Remove(step.element);
        ASSERT_EQ(step.bins, container.GetBins().size());
        const auto& bins = container.GetBins();
        std::vector<size_t> sizes = {static_cast<GameElementBin<TestBall>*>(bins[0])->GetElements().size()};
        if (bins.size() > 1) sizes.push_back(static_cast<GameElementBin<TestCube>*>(bins[1])->GetElements().size());
        if (bins.size() > 2) sizes.push_back(static_cast<GameElementBin<TestBouncyBall>*>(bins[2])->GetElements().size());
        EXPECT_EQ(step.sizes, sizes);
    }
    EXPECT_TRUE(container.GetBins()[0]->MatchesType(&a));
    EXPECT_FALSE(container.GetBins()[0]->MatchesType(&bouncy));
    EXPECT_TRUE(container.GetBins()[2]->MatchesType(&bouncy));
    EXPECT_FALSE(container.GetBins()[0]->MatchesType(nullptr));
}

TEST(GameElementContainerTest, BinsWorkTheirElementsInOrder) {
    GameElementContainer container;
    TestBall a("a"), b("b"), c("c");
    container.Add(&a);
    container.Add(&b);
    container.Add(&c);
    container.Remove(&b);
    container.Add(&b);
    journal.clear();
    GameElementBinBase* bin = container.GetBins()[0];
    bin->Update(0.1f);
    bin->Render(nullptr);
    EXPECT_EQ((std::vector<std::string>{"update a", "update c", "update b", "render a", "render c", "render b"}),
              journal);
    ElementSpyRenderer spy;
    RendererInterface* previous = Renderer::activeRenderer;
    Renderer::activeRenderer = nullptr;
    bin->Queue();  // no renderer: nothing to queue on
    Renderer::activeRenderer = &spy;
    bin->Queue();
    Renderer::activeRenderer = previous;
    EXPECT_EQ((std::vector<RenderObject*>{&a, &c, &b}), spy.queued);
}

TEST(GameElementContainerDeathTest, ClassWithoutABinIsFatal) {
    EXPECT_EXIT(
        {
            GameElementContainer container;
            TestUnbinned element;
            container.Add(&element);
        },
        testing::ExitedWithCode(226), "Factory: could not create\n\"GameElementBinTestUnbinned\"");
}
