// Casts: the tree and its paths, observers, destruction order, loading from
// ".bml" before ".xml", members made by class name, and embedded resources.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/core/GenericFactory.h"
#include "base/files/FilesTestSupport.h"
#include "base/memory/ScratchArena.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "base/serialization/ResourceManager.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "base/serialization/SerializationTestSupport.h"
#include "platform/os/OSThread.h"
#include "tests/support/SmallDefaultHeap.h"

using namespace serialization_test;

// At global scope so that its class name is plain "CastTestWidget".
class CastTestWidget : public Object {
public:
    static inline int destroyed = 0;
    ~CastTestWidget() override { ++destroyed; }
    void Serialize(Serializer* s) override {
        s->Update("value", &value);
        s->Update("position", &position);
    }
    int value = 0;
    Vector3 position;
};

namespace {

const bool widgetRegistered = [] {
    FactoryRegister<Object, CastTestWidget, String>::Register(String("CastTestWidget"));
    return true;
}();

class Recorder : public CastObserver {
public:
    std::vector<std::string> events;
    void OnCreateCast(CastTree*, const String& n) override { events.push_back("create " + std::string(n.c_str())); }
    void OnRenameCast(CastTree*, const String&, const String&) override {}
    void OnDestroyCast(CastTree*, const String& n) override { events.push_back("destroy " + std::string(n.c_str())); }
    void OnAddMember(Cast*, Object* o, CastType) override { events.push_back("add " + std::string(o->GetName().c_str())); }
    void OnRemoveMember(Cast*, Object* o) override { events.push_back("remove " + std::string(o->GetName().c_str())); }
    void OnMoveMemberTo(Cast*, const String&, Cast*) override {}
    void OnSetFilename(Cast*, const String& n) override { events.push_back("file " + std::string(n.c_str())); }
    void OnSerialize(Cast*, Serializer*) override { events.push_back("serialize"); }
};

CastTestWidget* Widget(const char* name, int value) {
    auto* w = new CastTestWidget();
    w->SetName(String(name));
    w->value = value;
    return w;
}

std::string FullName(Cast* cast) {
    String name;
    cast->GetFullName(name);
    return name.c_str();
}

}  // namespace

TEST(CastTree, PathsWalkFromTheRoot) {
    CastTree* tree = new CastTree();
    Recorder recorder;
    tree->AddObserver(&recorder);
    EXPECT_EQ(tree->GetCast(String("")), tree->GetRoot());
    EXPECT_EQ(tree->GetCast(String("/")), tree->GetRoot());
    Cast* b = tree->CreateCast(String("a//b"), CAST_TYPE_EXTERNAL);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(FullName(b), "a/b");
    EXPECT_EQ(FullName(tree->GetCast(String("a"))), "a");
    EXPECT_EQ(tree->GetCast(String("a/b")), b);
    EXPECT_EQ(tree->GetCast(String("a/c")), nullptr);

    recorder.events.clear();
    Cast* c = tree->CreateCast(String("a/c"), CAST_TYPE_OWNED);
    EXPECT_EQ(tree->GetCast(String("a"))->GetCastType(), CAST_TYPE_EXTERNAL);
    EXPECT_EQ(c->GetCastType(), CAST_TYPE_OWNED);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"create a/c"}));
    tree->RemoveObserver(&recorder);
    tree->RemoveReference();
}

TEST(CastTree, DestroyingACastDestroysChildrenFirst) {
    CastTree* tree = new CastTree();
    Recorder recorder;
    tree->AddObserver(&recorder);
    CastTestWidget::destroyed = 0;
    CastTestWidget external;
    external.SetName(String("ext"));
    tree->CreateCast(String("p/c1"), CAST_TYPE_EXTERNAL)->AddMember(Widget("w1", 1), CAST_TYPE_OWNED);
    tree->CreateCast(String("p/c2"), CAST_TYPE_EXTERNAL)->AddMember(Widget("w2", 2), CAST_TYPE_OWNED2);
    tree->GetCast(String("p"))->AddMember(&external, CAST_TYPE_EXTERNAL);
    recorder.events.clear();

    tree->DestroyCast(String("p"));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"remove w1", "destroy p/c1", "remove w2", "destroy p/c2",
                                                         "remove ext", "destroy p"}));
    EXPECT_EQ(CastTestWidget::destroyed, 2);  // the external member is its owner's
    EXPECT_EQ(tree->GetCast(String("p")), nullptr);
    tree->DestroyCast(String("p"));  // gone: ignored
    tree->DestroyCast(String(""));   // the root stays
    EXPECT_NE(tree->GetRoot(), nullptr);
    tree->RemoveObserver(&recorder);
    tree->RemoveReference();
}

// A cast file may name a path thousands of casts deep; the Loader thread that
// loads and destroys it has a 256 KB stack.
TEST(CastTree, ADeepPathIsMadeAndDestroyedOnALoaderSizedStack) {
    // Keeps the count of each event and a few names (all of them would take
    // tens of megabytes).
    struct Tally : Recorder {
        int creates = 0, removes = 0, destroys = 0;
        std::vector<std::string> names;  // creates 1 to 3 and the last, destroys 1, 2 and the last
        std::string lastCreate, lastDestroy;
        void OnCreateCast(CastTree*, const String& n) override {
            if (++creates <= 3) names.push_back(n.c_str());
            lastCreate = n.c_str();
        }
        void OnDestroyCast(CastTree*, const String& n) override {
            if (++destroys <= 2) names.push_back(n.c_str());
            lastDestroy = n.c_str();
        }
        void OnRemoveMember(Cast*, Object*) override { removes += destroys == 0 ? 1 : 100; }
    };
    struct Run {
        Tally tally;
        bool gone = false;
    } run;
    OSThread thread;
    auto body = +[](void* arg) -> void* {
        Run& r = *static_cast<Run*>(arg);
        CastTree* tree = new CastTree();
        tree->AddObserver(&r.tally);
        std::string path;
        for (int i = 0; i < 3000; ++i) path += (i > 0 ? "/c" : "c") + std::to_string(i);
        tree->CreateCast(String(path.c_str()), CAST_TYPE_OWNED)->AddMember(Widget("w", 1), CAST_TYPE_OWNED);
        tree->DestroyCast(String("c0"));
        r.gone = tree->GetCast(String("c0")) == nullptr;
        tree->RemoveObserver(&r.tally);
        tree->RemoveReference();
        return nullptr;
    };
    ASSERT_TRUE(OSCreateThread(&thread, body, &run, nullptr, OS_HOST_MIN_STACK_SIZE, 16, 0, "Loader"));
    OSResumeThread(&thread);
    OSJoinThread(&thread, nullptr);
    std::string deepest;
    for (int i = 0; i < 3000; ++i) deepest += (i > 0 ? "/c" : "c") + std::to_string(i);
    const Tally& t = run.tally;
    EXPECT_EQ(t.creates, 3000);
    EXPECT_EQ(t.lastCreate, deepest);
    // The deepest first (after its member), the top last.
    EXPECT_EQ(t.destroys, 3000);
    EXPECT_EQ(t.removes, 1);
    ASSERT_EQ(t.names.size(), 5u);
    EXPECT_EQ(t.names[0], "c0");
    EXPECT_EQ(t.names[2], "c0/c1/c2");
    EXPECT_EQ(t.names[3], deepest);
    EXPECT_EQ(t.names[4], deepest.substr(0, deepest.rfind('/')));
    EXPECT_EQ(t.lastDestroy, "c0");
    EXPECT_TRUE(run.gone);
}

// Names are looked up among siblings, however many: the first of two
// namesakes is found, and the next once the first is destroyed.
TEST(CastTree, TheFirstOfNamesakeSiblingsIsFoundUntilItIsDestroyed) {
    CastTree* tree = new CastTree();
    Cast* parent = tree->CreateCast(String("p"), CAST_TYPE_EXTERNAL);
    for (int i = 0; i < 1000; ++i) tree->CreateCast(String::Create("p/s%d", i), CAST_TYPE_EXTERNAL);
    Cast* first = new Cast(String("twin"), tree, CAST_TYPE_OWNED);
    Cast* second = new Cast(String("twin"), tree, CAST_TYPE_OWNED);
    tree->InsertCast(first, parent);
    tree->InsertCast(second, parent);
    EXPECT_EQ(tree->FindChildCast(parent, String("twin")), first);
    EXPECT_EQ(tree->GetCast(String("p/twin")), first);
    EXPECT_EQ(tree->GetCast(String("p/s999")), tree->FindChildCast(parent, String("s999")));
    EXPECT_EQ(FullName(tree->GetCast(String("p/s999"))), "p/s999");
    tree->DestroyCast(first);
    EXPECT_EQ(tree->GetCast(String("p/twin")), second);
    tree->DestroyCast(String("p/twin"));
    EXPECT_EQ(tree->GetCast(String("p/twin")), nullptr);
    EXPECT_EQ(tree->GetCast(String("P/s1")), nullptr);  // names are exact
    // A name made again after its cast went is a new cast, found in its place.
    tree->CreateCast(String("p/s5/x"), CAST_TYPE_OWNED);
    tree->DestroyCast(String("p/s5"));
    EXPECT_EQ(tree->GetCast(String("p/s5/x")), nullptr);
    Cast* remade = tree->CreateCast(String("p/s5/x"), CAST_TYPE_OWNED);
    EXPECT_EQ(tree->GetCast(String("p/s5/x")), remade);
    tree->RemoveReference();
}

// Each name of a path in a cast file may become a cast of a few hundred
// bytes: an entry naming more than any heap holds is skipped, the next read,
// and the read reports the refusal.
TEST(CastTree, AFileEntryWhoseCastsNoHeapHoldsIsSkipped) {
    std::string text = R"(<Casts><Section id="Cast"><Section id="Cast_0"><V id="Name" val=")";
    for (int i = 0; i < 400000; ++i) text += "c/";
    text += R"("/><V id="CastType" val="1"/></Section>)"
            R"(<Section id="Cast_1"><V id="Name" val="ok/fine"/><V id="CastType" val="1"/></Section>)"
            R"(</Section></Casts>)";
    MemoryFile file = ReadText(text.c_str());
    XmlSerializerToObject reader(&file);
    ASSERT_TRUE(reader.IsValid());
    CastTree* tree = new CastTree();
    reader.SectionBegin("Cast");
    tree->Serialize(&reader, tree->GetRoot());
    reader.SectionEnd();
    EXPECT_EQ(tree->GetCast(String("c")), nullptr);
    EXPECT_NE(tree->GetCast(String("ok/fine")), nullptr);
    EXPECT_TRUE(reader.WasRefusedForRoom());
    tree->RemoveReference();
}

// What a cast file makes (casts, owned members) is made only where the
// default heap keeps its reserve after it: in a 256 KB heap a file of more
// than the heap holds makes what fits, reports the read as refused for room,
// leaves the reserve and goes on; with room it is made whole.
TEST(CastTree, WhatAFileMakesLeavesTheHeapItsReserve) {
    // Rows: 40 entries, each a path of 100 names under a name of its own;
    // one cast of 3000 owned members.
    auto paths = [] {
        CastTree* source = new CastTree();
        for (int k = 0; k < 40; ++k) {
            std::string path = "p" + std::to_string(k);
            for (int i = 0; i < 99; ++i) path += "/n";
            source->CreateCast(String(path.c_str()), CAST_TYPE_OWNED);
        }
        return source;
    };
    auto members = [] {
        CastTree* source = new CastTree();
        Cast* cast = source->CreateCast(String("scene"), CAST_TYPE_OWNED);
        for (int i = 0; i < 3000; ++i) cast->AddMember(Widget(String::Create("W%d", i).c_str(), i), CAST_TYPE_OWNED);
        return source;
    };
    for (CastTree* (*make)() : {+paths, +members}) {
        CastTree* source = make();
        Bytes bytes;
        {
            VectorFile file(&bytes);
            BinXmlSerializerFromObject writer(&file);
            writer.SectionBegin("Cast");
            source->Serialize(&writer, source->GetRoot());
            writer.SectionEnd();
        }
        source->RemoveReference();
        MemoryFile file = ReadFile(bytes);
        BinXmlSerializerToObject reader(&file);
        ASSERT_TRUE(reader.IsValid());
        // A whole read beside the small heap: the reader's own lists reach
        // their length here, and this is what the file holds.
        struct Counter : CastObserver {
            u64 made = 0;
            void OnCreateCast(CastTree*, const String&) override { ++made; }
            void OnRenameCast(CastTree*, const String&, const String&) override {}
            void OnDestroyCast(CastTree*, const String&) override {}
            void OnAddMember(Cast*, Object*, CastType) override { ++made; }
            void OnRemoveMember(Cast*, Object*) override {}
            void OnMoveMemberTo(Cast*, const String&, Cast*) override {}
            void OnSetFilename(Cast*, const String&) override {}
            void OnSerialize(Cast*, Serializer*) override {}
        };
        // The casts and members made.
        auto read = [&reader](CastTree* tree) {
            Counter counter;
            tree->AddObserver(&counter);
            reader.SectionBegin("Cast");
            tree->Serialize(&reader, tree->GetRoot());
            reader.SectionEnd();
            tree->RemoveObserver(&counter);
            return counter.made;
        };
        CastTree* whole = new CastTree();
        const u64 all = read(whole);
        whole->RemoveReference();
        ASSERT_FALSE(reader.WasRefusedForRoom());
        u64 made = 0;
        bool reserveKept = false;
        {
            SmallDefaultHeap small(256u << 10);
            if (!small.Installed()) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
            CastTree* tree = new CastTree();
            made = read(tree);
            reserveKept = ScratchArena::DefaultHeapHasRoom(0);
            tree->RemoveReference();
        }
        EXPECT_TRUE(reader.WasRefusedForRoom());
        EXPECT_TRUE(reserveKept);
        EXPECT_GT(made, 1u);
        EXPECT_LT(made, all);
    }
}

TEST(Cast, MembersByNameAndIndex) {
    CastTree* tree = new CastTree();
    Cast* cast = tree->CreateCast(String("m"), CAST_TYPE_EXTERNAL);
    CastTestWidget* first = Widget("same", 1);
    cast->AddMember(first, CAST_TYPE_OWNED);
    cast->AddMember(Widget("same", 2), CAST_TYPE_OWNED);
    EXPECT_EQ(cast->FindMember(String("same"))->object, first);
    EXPECT_EQ(cast->FindMemberIndex(String("nothing")), -1);
    EXPECT_EQ(cast->FindMemberIndex(first), 0);
    // Indices from callers are checked.
    cast->DeleteMember(99);
    cast->RemoveMemberAt(99);
    EXPECT_EQ(cast->GetMember(99), nullptr);
    EXPECT_EQ(cast->GetNumMembers(), 2u);
    cast->DeleteMember(0);
    EXPECT_EQ(cast->GetMember(0)->object, nullptr);
    cast->RemoveMemberAt(0);
    EXPECT_EQ(cast->GetNumMembers(), 1u);
    tree->RemoveReference();
}

// Emptying a cast takes its members from the front one at a time: each is
// told to observers while it and those after it are still listed, then an
// owned one is deleted, once; entries an observer adds meanwhile go too.
namespace {

// What emptying a cast did, in order.
std::vector<std::string> castEmptyingSeen;

class CastEmptyingNoted : public CastTestWidget {
public:
    ~CastEmptyingNoted() override { castEmptyingSeen.push_back("delete " + std::string(GetName().c_str())); }
};

}  // namespace

TEST(Cast, DeleteAllMembersRemovesEachInTurnFromTheFront) {
    using Noted = CastEmptyingNoted;
    class Watcher : public Recorder {
    public:
        void OnRemoveMember(Cast* cast, Object* object) override {
            const std::string name = object->GetName().c_str();
            Object* front = cast->GetMember(0)->object;
            castEmptyingSeen.push_back("remove " + name + " of " + std::to_string(cast->GetNumMembers()) +
                                  (front == object ? "" : " not first"));
            if (name == "m2") cast->AddMember(MakeNoted("late"), CAST_TYPE_OWNED);
        }
        static Noted* MakeNoted(const char* name) {
            auto* noted = new Noted();
            noted->SetName(String(name));
            return noted;
        }
    } watcher;
    CastTree* tree = new CastTree();
    Cast* cast = tree->CreateCast(String("many"), CAST_TYPE_EXTERNAL);
    CastTestWidget external;
    external.SetName(String("ext"));
    for (int i = 0; i < 4; ++i) cast->AddMember(Watcher::MakeNoted(("m" + std::to_string(i)).c_str()), CAST_TYPE_OWNED);
    cast->AddMember(&external, CAST_TYPE_EXTERNAL);
    cast->AddMember(Watcher::MakeNoted("m4"), CAST_TYPE_OWNED2);
    tree->AddObserver(&watcher);
    castEmptyingSeen.clear();
    cast->DeleteAllMembers();
    tree->RemoveObserver(&watcher);
    EXPECT_EQ(cast->GetNumMembers(), 0u);
    EXPECT_EQ(castEmptyingSeen, (std::vector<std::string>{"remove m0 of 6", "delete m0", "remove m1 of 5", "delete m1",
                                                     "remove m2 of 4", "delete m2", "remove m3 of 4", "delete m3",
                                                     "remove ext of 3", "remove m4 of 2", "delete m4",
                                                     "remove late of 1", "delete late"}));
    // The emptied cast takes members again.
    cast->AddMember(&external, CAST_TYPE_EXTERNAL);
    EXPECT_EQ(cast->GetMember(0)->object, &external);
    EXPECT_EQ(cast->FindMemberIndex(&external), 0);
    cast->RemoveMember(&external);
    tree->RemoveReference();
}

// Observers run while AddMember is still under way: one that adds members of
// its own to the same cast must not leave the caller holding a dead entry,
// and one that takes the new member straight out again leaves nothing to hand back.
TEST(Cast, AddMemberHandsBackItsEntryWhateverTheObserversDid) {
    class Companion : public CastObserver {
    public:
        void OnCreateCast(CastTree*, const String&) override {}
        void OnRenameCast(CastTree*, const String&, const String&) override {}
        void OnDestroyCast(CastTree*, const String&) override {}
        void OnAddMember(Cast* cast, Object* object, CastType) override {
            if (object->GetName().Compare(String("lead")) == 0) {
                for (int i = 0; i < 8; ++i) cast->AddMember(Widget("companion", i), CAST_TYPE_OWNED);
            } else if (object->GetName().Compare(String("unwanted")) == 0) {
                cast->RemoveMember(object);
            }
        }
        void OnRemoveMember(Cast*, Object*) override {}
        void OnMoveMemberTo(Cast*, const String&, Cast*) override {}
        void OnSetFilename(Cast*, const String&) override {}
        void OnSerialize(Cast*, Serializer*) override {}
    } companion;
    CastTree* tree = new CastTree();
    tree->AddObserver(&companion);
    Cast* cast = tree->CreateCast(String("party"), CAST_TYPE_EXTERNAL);
    CastTestWidget* lead = Widget("lead", 1);
    CastMember* added = cast->AddMember(lead, CAST_TYPE_OWNED2);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->object, lead);
    EXPECT_EQ(added->type, CAST_TYPE_OWNED2);
    EXPECT_EQ(cast->GetMember(0), added);
    EXPECT_EQ(cast->GetNumMembers(), 9u);

    CastTestWidget::destroyed = 0;
    EXPECT_EQ(cast->AddMember(Widget("unwanted", 2), CAST_TYPE_OWNED), nullptr);
    EXPECT_EQ(CastTestWidget::destroyed, 1);
    EXPECT_EQ(cast->GetNumMembers(), 9u);
    EXPECT_EQ(cast->GetMember(0), added);  // entries stay where they are while others come and go
    tree->RemoveObserver(&companion);
    tree->RemoveReference();
}

class CastLoadTest : public files_test::DiscFixture {
protected:
    // A file of cast "scene" with two owned widgets.
    Bytes SceneBml(int ownedValue, int externalValue) {
        CastTree* source = new CastTree();
        Cast* cast = source->CreateCast(String("scene"), CAST_TYPE_EXTERNAL);
        cast->AddMember(Widget("W1", ownedValue), CAST_TYPE_OWNED);
        CastTestWidget* ext = Widget("Ext", externalValue);
        ext->position = Vector3(1, 2, 3);
        cast->AddMember(ext, CAST_TYPE_OWNED);
        Bytes bytes;
        {
            VectorFile file(&bytes);
            BinXmlSerializerFromObject writer(&file);
            writer.SectionBegin("Cast");
            source->Serialize(&writer, cast);
            writer.SectionEnd();
        }
        source->RemoveReference();
        return bytes;
    }

    static const char* SceneXml() {
        return R"(<Casts><Section id="Cast"><Section id="Cast_0">
              <V id="Name" val="scene"/><V id="CastType" val="0"/>
              <Section id="Cast"><Section id="Member_0">
                <V id="Name" val="W1"/><V id="Type" val="CastTestWidget"/><V id="MemberType" val="1"/>
                <Section id="Object"><V id="value" val="99"/></Section>
              </Section></Section></Section></Section></Casts>)";
    }
};

TEST_F(CastLoadTest, BmlIsReadBeforeXmlAndMembersAreMadeOrConfigured) {
    // Member 1 of the file is "Ext" as an external (type 0) member.
    CastTree* source = new CastTree();
    Cast* src = source->CreateCast(String("scene"), CAST_TYPE_EXTERNAL);
    src->AddMember(Widget("W1", 5), CAST_TYPE_OWNED);
    CastTestWidget ext;
    ext.SetName(String("Ext"));
    ext.value = 6;
    ext.position = Vector3(1, 2, 3);
    src->AddMember(&ext, CAST_TYPE_EXTERNAL);
    Bytes bytes;
    {
        VectorFile file(&bytes);
        BinXmlSerializerFromObject writer(&file);
        writer.SectionBegin("Cast");
        source->Serialize(&writer, src);
        writer.SectionEnd();
    }
    src->RemoveMember(&ext);
    source->RemoveReference();
    WriteFile("casts/scene.bml", bytes);
    const std::string xml = SceneXml();
    WriteFile("casts/scene.xml", files_test::Bytes(xml.begin(), xml.end()));

    CastTree* tree = new CastTree();
    Cast* cast = tree->CreateCast(String("scene"), CAST_TYPE_EXTERNAL);
    CastTestWidget mine;
    mine.SetName(String("Ext"));
    cast->AddMember(&mine, CAST_TYPE_EXTERNAL);
    cast->SetFilename(String("casts/scene"));
    ASSERT_TRUE(tree->Load(String("scene")));
    ASSERT_EQ(cast->GetNumMembers(), 2u);
    auto* made = dynamic_cast<CastTestWidget*>(cast->FindMember(String("W1"))->object);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->value, 5);  // from the .bml, not the .xml's 99
    EXPECT_EQ(mine.value, 6);
    EXPECT_EQ(mine.position, Vector3(1, 2, 3));
    cast->RemoveMember(&mine);
    tree->RemoveReference();
}

TEST_F(CastLoadTest, XmlIsTheFallbackAndBadFilesReadNothing) {
    const std::string xml = SceneXml();
    WriteFile("x/scene.xml", files_test::Bytes(xml.begin(), xml.end()));
    CastTree* tree = new CastTree();
    Cast* cast = tree->CreateCast(String("scene"), CAST_TYPE_EXTERNAL);
    cast->SetFilename(String("x/scene"));
    ASSERT_TRUE(tree->Load(String("scene")));
    ASSERT_EQ(cast->GetNumMembers(), 1u);
    EXPECT_EQ(dynamic_cast<CastTestWidget*>(cast->GetMember(0)->object)->value, 99);

    Cast* other = tree->CreateCast(String("other"), CAST_TYPE_EXTERNAL);
    other->SetFilename(String("x/none"));
    EXPECT_FALSE(tree->Load(String("other")));
    EXPECT_FALSE(tree->Load(String("no/such/cast")));

    // A damaged .bml is not passed over for the .xml and reads nothing.
    Bytes bad = SceneBml(1, 2);
    bad.resize(bad.size() - 2);
    WriteFile("x/scene.bml", bad);
    WriteFile("x/empty.xml", {});
    Cast* fresh = tree->CreateCast(String("fresh"), CAST_TYPE_EXTERNAL);
    fresh->SetFilename(String("x/scene"));
    EXPECT_FALSE(tree->Load(String("fresh")));
    EXPECT_EQ(fresh->GetNumMembers(), 0u);
    fresh->SetFilename(String("x/empty"));
    EXPECT_FALSE(tree->Load(String("fresh")));
    tree->RemoveReference();
}

TEST_F(CastLoadTest, SavedTreeWithChildCastsReadsBackByNameAndByFullPath) {
    // level (owned) / props (owned 2) / lamps (owned), and level / sky
    // (external: only configured when the reading tree has it).
    CastTree* source = new CastTree();
    Cast* level = source->CreateCast(String("level"), CAST_TYPE_OWNED);
    level->AddMember(Widget("Floor", 1), CAST_TYPE_OWNED);
    Cast* props = source->CreateCast(String("level/props"), CAST_TYPE_OWNED2);
    props->AddMember(Widget("Chair", 2), CAST_TYPE_OWNED);
    props->AddMember(Widget("Table", 3), CAST_TYPE_OWNED2);
    Cast* lamps = source->CreateCast(String("level/props/lamps"), CAST_TYPE_OWNED);
    CastTestWidget* lamp = Widget("Lamp", 4);
    lamp->position = Vector3(0.5f, 1.5f, -2.0f);
    lamps->AddMember(lamp, CAST_TYPE_OWNED);
    Cast* sky = source->CreateCast(String("level/sky"), CAST_TYPE_EXTERNAL);
    CastTestWidget sunSource;
    sunSource.SetName(String("Sun"));
    sunSource.value = 5;
    sky->AddMember(&sunSource, CAST_TYPE_EXTERNAL);
    source->CreateCast(String("elsewhere"), CAST_TYPE_OWNED)->AddMember(Widget("Other", 6), CAST_TYPE_OWNED);
    Bytes bytes;
    {
        VectorFile file(&bytes);
        BinXmlSerializerFromObject writer(&file);
        writer.SectionBegin("Cast");
        source->Serialize(&writer, level);  // level and everything below it, nothing else
        writer.SectionEnd();
    }
    sky->RemoveMember(&sunSource);
    source->RemoveReference();
    WriteFile("saved/level.bml", bytes);

    CastTree* tree = new CastTree();
    Recorder recorder;
    tree->AddObserver(&recorder);
    Cast* loaded = tree->CreateCast(String("level"), CAST_TYPE_EXTERNAL);
    loaded->SetFilename(String("saved/level"));
    ASSERT_TRUE(tree->Load(String("level")));

    // By full path.
    Cast* byPath = tree->GetCast(String("level/props/lamps"));
    ASSERT_NE(nullptr, byPath);
    EXPECT_EQ("level/props/lamps", FullName(byPath));
    EXPECT_EQ(CAST_TYPE_OWNED, byPath->GetCastType());
    // By name, one level at a time.
    Cast* propsBack = tree->FindChildCast(loaded, String("props"));
    ASSERT_NE(nullptr, propsBack);
    EXPECT_EQ(CAST_TYPE_OWNED2, propsBack->GetCastType());
    EXPECT_EQ(byPath, tree->FindChildCast(propsBack, String("lamps")));
    EXPECT_EQ(propsBack, tree->GetCast(String("/level//props/")));
    EXPECT_EQ(CAST_TYPE_EXTERNAL, loaded->GetCastType()) << "an existing cast keeps its type";

    // Members of every cast, made by class name with their values.
    auto value = [](Cast* cast, const char* name) {
        CastMember* member = cast->FindMember(String(name));
        auto* widget = member != nullptr ? dynamic_cast<CastTestWidget*>(member->object) : nullptr;
        return widget != nullptr ? widget->value : -1;
    };
    EXPECT_EQ(1, value(loaded, "Floor"));
    EXPECT_EQ(2, value(propsBack, "Chair"));
    EXPECT_EQ(3, value(propsBack, "Table"));
    EXPECT_EQ(CAST_TYPE_OWNED2, propsBack->GetMember(1)->type);
    EXPECT_EQ(4, value(byPath, "Lamp"));
    EXPECT_EQ(Vector3(0.5f, 1.5f, -2.0f), dynamic_cast<CastTestWidget*>(byPath->FindMember(String("Lamp"))->object)->position);
    EXPECT_EQ(1u, byPath->GetNumMembers());

    // The external child cast is not made; casts outside the saved subtree
    // are not in the file.
    EXPECT_EQ(nullptr, tree->GetCast(String("level/sky")));
    EXPECT_EQ(nullptr, tree->GetCast(String("elsewhere")));
    // The created casts were announced with their full names, parents first.
    std::vector<std::string> created;
    for (const std::string& e : recorder.events) {
        if (e.rfind("create ", 0) == 0) created.push_back(e);
    }
    EXPECT_EQ((std::vector<std::string>{"create level", "create level/props", "create level/props/lamps"}), created);

    // With the external child present, it is configured from the file.
    Cast* skyBack = tree->CreateCast(String("level/sky"), CAST_TYPE_EXTERNAL);
    CastTestWidget sun;
    sun.SetName(String("Sun"));
    skyBack->AddMember(&sun, CAST_TYPE_EXTERNAL);
    ASSERT_TRUE(tree->Load(String("level")));
    EXPECT_EQ(5, sun.value);
    skyBack->RemoveMember(&sun);
    tree->RemoveObserver(&recorder);
    tree->RemoveReference();
}

// Entries of type 0 find the first member of their name, exactly as written,
// among the members the code added and those the file made before them, even
// after an observer has taken one out in the middle of the load.
TEST_F(CastLoadTest, EntriesFindTheFirstMemberOfTheirNameWhileTheCastLoads) {
    struct Row {
        const char* name;
        int type;
        int value;
    };
    const Row rows[] = {
        {"dup", 0, 1},      // the first of two members named so
        {"lamp", 0, 2},     // names are case-sensitive: nothing found, nothing made
        {"missing", 0, 3},  // no such member: skipped
        {"made", 1, 4},     // made by the file...
        {"made", 0, 5},     // ...and found by a later entry
        {"evict", 1, 6},    // its observer takes "gone" out, and later members move down
        {"gone", 0, 7},     // no longer a member
        {"Lamp", 0, 8},     // found at its new place
        {"dup", 0, 9},      // still the first
    };
    std::string xml = R"(<Casts><Section id="Cast"><Section id="Cast_0"><V id="Name" val="scene"/>)"
                      R"(<V id="CastType" val="0"/><Section id="Cast">)";
    for (size_t i = 0; i < std::size(rows); ++i) {
        xml += "<Section id=\"Member_" + std::to_string(i) + "\"><V id=\"Name\" val=\"" + rows[i].name +
               "\"/><V id=\"Type\" val=\"CastTestWidget\"/><V id=\"MemberType\" val=\"" +
               std::to_string(rows[i].type) + "\"/><Section id=\"Object\"><V id=\"value\" val=\"" +
               std::to_string(rows[i].value) + "\"/></Section></Section>";
    }
    xml += "</Section></Section></Section></Casts>";
    WriteFile("names/scene.xml", files_test::Bytes(xml.begin(), xml.end()));

    CastTestWidget first, second, lamp, gone;
    first.SetName(String("dup"));
    second.SetName(String("dup"));
    lamp.SetName(String("Lamp"));
    gone.SetName(String("gone"));
    class Evictor : public Recorder {
    public:
        CastTestWidget* victim = nullptr;
        void OnAddMember(Cast* cast, Object* object, CastType) override {
            if (object->GetName().Compare(String("evict")) == 0) cast->RemoveMember(victim);
        }
    } evictor;
    evictor.victim = &gone;
    CastTree* tree = new CastTree();
    Cast* cast = tree->CreateCast(String("scene"), CAST_TYPE_EXTERNAL);
    for (CastTestWidget* w : {&first, &gone, &second, &lamp}) cast->AddMember(w, CAST_TYPE_EXTERNAL);
    tree->AddObserver(&evictor);
    cast->SetFilename(String("names/scene"));
    ASSERT_TRUE(tree->Load(String("scene")));
    tree->RemoveObserver(&evictor);

    EXPECT_EQ(first.value, 9);
    EXPECT_EQ(second.value, 0);
    EXPECT_EQ(lamp.value, 8);
    EXPECT_EQ(gone.value, 0);
    ASSERT_EQ(cast->GetNumMembers(), 5u);
    EXPECT_EQ(cast->GetMember(0)->object, &first);
    EXPECT_EQ(cast->GetMember(2)->object, &lamp);
    auto* made = dynamic_cast<CastTestWidget*>(cast->GetMember(3)->object);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::string(made->GetName().c_str()), "made");
    EXPECT_EQ(made->value, 5);
    EXPECT_EQ(std::string(cast->GetMember(4)->object->GetName().c_str()), "evict");
    EXPECT_EQ(cast->FindMember(String("lamp")), nullptr);
    // Outside the load, a member renamed is found by its new name.
    made->SetName(String("renamed"));
    EXPECT_EQ(cast->FindMemberIndex(String("renamed")), 3);
    EXPECT_EQ(cast->FindMemberIndex(String("made")), -1);
    for (CastTestWidget* w : {&first, &second, &lamp}) cast->RemoveMember(w);
    tree->RemoveReference();
}

TEST(CastTree, LoaderThreadCreatesWhileMainThreadReads) {
    CastTree* tree = new CastTree();
    tree->CreateCast(String("main/stable"), CAST_TYPE_EXTERNAL);
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < 300; ++i) {
            const String path = String::Create("loader/c%d/d", i % 17);
            tree->CreateCast(path, CAST_TYPE_OWNED)->AddMember(Widget("w", i), CAST_TYPE_OWNED);
            if (i % 3 == 0) tree->DestroyCast(String::Create("loader/c%d", (i + 5) % 17));
        }
        done = true;
    });
    int found = 0;
    // At least one read, however soon a busy machine lets the loader finish.
    do {
        found += tree->GetCast(String("main/stable")) != nullptr;
        tree->GetCast(String("loader/c3/d"));
    } while (!done);
    loader.join();
    EXPECT_GT(found, 0);
    tree->RemoveReference();
}

TEST(CastManager, InitMakesTheTreeAndExitReleasesIt) {
    CastManager* manager = CastManager::Instance();
    manager->Init();
    ASSERT_NE(manager->GetCastTree(), nullptr);
    Cast* cast = manager->GetCastTree()->CreateCast(String("owned"), CAST_TYPE_EXTERNAL);
    CastMember* made = CastManager::DefaultCreateCastMember(cast, String("N"), String("CastTestWidget"), CAST_TYPE_OWNED);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->object->GetName().c_str(), "N");
    EXPECT_EQ(CastManager::DefaultCreateCastMember(cast, String("absent"), String("X"), CAST_TYPE_EXTERNAL), nullptr);
    manager->Exit();
    EXPECT_EQ(manager->GetCastTree(), nullptr);
}

// A class name in a cast file that no class registered ends the program.
TEST(CastManagerDeathTest, UnknownClassNameEndsWithTheFactorysMessage) {
    EXPECT_EXIT(
        {
            CastManager* manager = CastManager::Instance();
            manager->Init();
            Cast* cast = manager->GetCastTree()->CreateCast(String("owned"), CAST_TYPE_EXTERNAL);
            CastManager::DefaultCreateCastMember(cast, String("N"), String("NoSuchClass"), CAST_TYPE_OWNED);
        },
        ::testing::ExitedWithCode(226), "Factory: could not create\n\"NoSuchClass\"");
}

TEST(ResourceManager, FirstRegistrationWins) {
    static const unsigned char a[] = {1, 2, 3};
    static const unsigned char b[] = {4};
    ResourceManager* resources = ResourceManager::Instance();
    EXPECT_TRUE(resources->AddResource("Test/Block", a, 3));
    EXPECT_TRUE(resources->AddResource("Test/Block", b, 1));
    EXPECT_EQ(resources->GetData("Test/Block"), a);
    EXPECT_EQ(resources->GetLength("Test/Block"), 3u);
    EXPECT_EQ(resources->GetData("test/block"), nullptr);
    EXPECT_EQ(resources->GetLength("Test/Missing"), 0u);
}
