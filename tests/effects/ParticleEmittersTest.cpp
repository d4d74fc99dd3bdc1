// Particle emitters: seeded draws worked out by hand from the C library's
// sequence (seed 1: rand 16838, 5758, 10113), the holders' timing and
// conversions, and the factories.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "base/core/Random.h"
#include "base/serialization/Serializer.h"
#include "effects/BoxEmitter.h"
#include "effects/CircleEmitter.h"
#include "effects/ConstantEmitter.h"
#include "effects/FloatEmitterFactory.h"
#include "effects/GenericFloatEmitter.h"
#include "effects/GenericVectorEmitter.h"
#include "effects/LinearEmitter.h"
#include "effects/PointEmitter.h"
#include "effects/SphereEmitter.h"
#include "effects/VectorEmitterFactory.h"

namespace {

// Seeds the shared random sequence, creates emitters and compares their draws with points worked
// by hand, then takes the holders and factories through time steps, reads, writes and changes of
// type. The map-backed serializer takes the place of a real stream: a test fills its values before
// a read or inspects them after a write, so the keys pin the stored names. The random sequence is
// global state and the order of draws matters, so a test that expects particular numbers reseeds
// just before drawing.
constexpr float kEmitTol = 2e-6f;

// The tolerance is absolute and applies to each component. The default suits values near 1; the
// circle test passes 1e-5 because floats between 16 and 32 are already about 1.9e-6 apart.
void ExpectEmitNear(const Vector3& got, const Vector3& want, float tol = kEmitTol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Members by section path ("emitter/radius"), values as text; a name absent
// when reading is not found.
class EmitMapSerializer : public Serializer {
public:
    explicit EmitMapSerializer(Direction d) : Serializer(d, 0) {}
    void SectionBegin(const char* name) override { path += std::string(name) + "/"; }
    bool SectionEnd() override {
        // The path ends in a slash, so the search starts one character before it. "a/b/" finds the
        // slash at index 1 and keeps "a/"; "emitter/" finds none and becomes empty.
        path.erase(path.find_last_of('/', path.size() - 2) == std::string::npos ? 0
                                                                                 : path.find_last_of('/', path.size() - 2) + 1);
        return true;
    }
    // One routine serves both directions. A missing key leaves *data untouched, so the emitter
    // keeps the value it had; text that is no number makes std::stod throw. When writing, the
    // value is passed as a double, so the format must be a floating one even for integers: "%.0f"
    // prints them without a point.
    template <class T>
    bool Number(const char* name, T* data, const char* format) {
        const std::string key = path + name;
        if (IsReading()) {
            auto it = values.find(key);
            if (it == values.end()) return false;
            *data = T(std::stod(it->second));
            return true;
        }
        // Wide enough for any finite float: the largest takes 39 digits, a point and six decimals
        // under "%.6f", 47 characters with a sign.
        char text[64];
        std::snprintf(text, sizeof text, format, double(*data));
        values[key] = text;
        return true;
    }
    // Overloads for kinds these tests don't store report "not found" and write nothing.
    bool Update(const char*, char*&, unsigned long*) override { return false; }
    bool Update(const char* n, bool* d) override {
        // Starts from the current flag, so that a missing key writes the same value back.
        int v = *d;
        const bool found = Number(n, &v, "%.0f");
        *d = v != 0;
        return found;
    }
    bool Update(const char*, unsigned char*) override { return false; }
    bool Update(const char*, signed char*) override { return false; }
    bool Update(const char*, unsigned short*) override { return false; }
    bool Update(const char*, short*) override { return false; }
    bool Update(const char* n, unsigned int* d) override { return Number(n, d, "%.0f"); }
    bool Update(const char* n, int* d) override { return Number(n, d, "%.0f"); }
    bool Update(const char* n, float* d) override { return Number(n, d, "%.6f"); }
    bool Update(const char*, String*) override { return false; }
    bool Update(const char*, Vector2*) override { return false; }
    bool Update(const char* n, Vector3* d) override {
        const std::string base = std::string(n) + ".";
        bool found = Number((base + "x").c_str(), &d->x, "%.6f");
        // The call stands before "&& found" on purpose: the other way round, a missing x would
        // short-circuit and y and z would be neither read nor reported.
        found = Number((base + "y").c_str(), &d->y, "%.6f") && found;
        return Number((base + "z").c_str(), &d->z, "%.6f") && found;
    }
    bool Update(const char*, Vector4*) override { return false; }
    bool Update(const char*, IVector2*) override { return false; }
    bool Update(const char*, IVector3*) override { return false; }
    bool Update(const char*, IVector4*) override { return false; }
    bool Update(const char*, Quaternion*) override { return false; }
    bool Update(const char*, Color*) override { return false; }
    bool Update(const char*, FRect*) override { return false; }
    bool Update(const char*, IRect*) override { return false; }
    unsigned int ContainerBegin(unsigned int count) override { return count; }
    void ContainerEnd() override {}

    // Either empty or ending in a slash, so a key is simply path + name.
    std::string path;
    std::map<std::string, std::string> values;
};

TEST(ParticleEmitterDraws, SeededBoxAndSphereGiveTheHandWorkedPoints) {
    Random::SetSeed(1);
    // The second vector is the reach to either side of the centre. A draw of 0 gives -0.99991 of
    // it and 32767 gives 0.99997, so the box is never left.
    BoxEmitter box(Vector3(0, 0, 0), Vector3(1, 2, 4));
    // x = 1 x (16838 - 16383) / 16384.5, y = 2 x (5758 - 16383) / 16384.5, z = 4 x (10113 - 16383) / 16384.5
    ExpectEmitNear(box.Create(), Vector3(0.027770f, -1.296957f, -1.530715f));

    Random::SetSeed(1);
    // phi = 0.08705 and theta = 0.55204 give x = sin theta cos phi, y = sin theta sin phi, z = cos
    // theta. The point has length 1: it lies on the surface, not inside.
    SphereEmitter sphere(Vector3(0, 0, 0), 1.0f);
    // phi = 2 pi x 16838 / 32768 - pi, theta = pi x 5758 / 32768
    ExpectEmitNear(sphere.Create(), Vector3(0.522441f, 0.045595f, 0.851456f));

    Random::SetSeed(1);
    // With no extent the draws are multiplied by 0, so the centre must come back exactly and no
    // tolerance is needed.
    BoxEmitter flat(Vector3(3, 4, 5), Vector3(0, 0, 0));
    EXPECT_EQ(flat.Create(), Vector3(3, 4, 5));
}

struct CircleCase {
    int plane;
    bool filled;
    Vector3 want;
};

// The plane number names the axis that takes the height: 0 is x, 1 is y, 2 is z. The cosine goes
// to y, z and x respectively, the sine to z, x and y. For plane 0, x = 10 - 0.191339 and y = 20 -
// 0.996213 x 1.837880 = 18.169079. Another number gives the bare centre.
TEST(ParticleEmitterDraws, CirclesOfEveryPlaneFilledAndRing) {
    // a = pi x 2 x 16838 / 32768 (cos -0.996213, sin -0.086944); ring r = 2 + 0.25 x (5758 - 16383) / 16384.5
    // = 1.837880; filled r = 2 x (5758 / 32768)^2 = 0.061755; h = 0.5 x (10113 - 16383) / 16384.5 = -0.191339.
    const CircleCase cases[] = {
        {0, false, Vector3(9.808661f, 18.169079f, 29.840208f)},
        {1, false, Vector3(9.840208f, 19.808661f, 28.169079f)},
        {2, false, Vector3(8.169079f, 19.840208f, 29.808661f)},
        {7, false, Vector3(10, 20, 30)},
        {1, true, Vector3(9.994631f, 19.808661f, 29.938479f)},
    };
    // Learns the sequence's fourth number in advance. After the same seed and one Create it must
    // be the next one out, which shows that exactly three were used.
    Random::SetSeed(1);
    for (int i = 0; i < 3; ++i) RandomGeneratorStd::Rand();
    const int fourth = RandomGeneratorStd::Rand();
    for (const CircleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "plane " << c.plane << " filled " << c.filled);
        CircleEmitter circle(Vector3(10, 20, 30), 2.0f);
        circle.plane = c.plane;
        circle.filled = c.filled;
        circle.ringWidth = 0.5f;
        circle.height = 1.0f;
        Random::SetSeed(1);
        ExpectEmitNear(circle.Create(), c.want, 1e-5f);
        // Three numbers drawn whatever the plane.
        EXPECT_EQ(RandomGeneratorStd::Rand(), fourth);
    }
}

TEST(ParticleEmitterDraws, CircleRadiiStayOnTheRingOrInsideTheDisc) {
    // Ring and disc draw in turn from one sequence; the fixed seed makes a failure repeatable.
    Random::SetSeed(7);
    CircleEmitter ring(Vector3(0, 0, 0), 2.0f);
    CircleEmitter disc(Vector3(0, 0, 0), 2.0f);
    disc.filled = true;
    for (int i = 0; i < 200; ++i) {
        const Vector3 r = ring.Create();
        // Ring width and height are left at their defaults, which add no spread: the radius stays
        // 2 and y is exactly 0.
        EXPECT_NEAR(std::hypot(r.x, r.z), 2.0f, 1e-5f);
        EXPECT_EQ(r.y, 0.0f);
        const Vector3 d = disc.Create();
        // The drawn fraction is squared and stays below 1: at most 2 x (32767 / 32768)^2 =
        // 1.99988.
        EXPECT_LE(std::hypot(d.x, d.z), 2.0f);
    }
}

TEST(ParticleEmitterDraws, LinearRangeAndMaximum) {
    LinearEmitter linear(1.0f, 0.5f);
    EXPECT_FLOAT_EQ(linear.GetMaxValue(), 1.5f);
    Random::SetSeed(1);
    // 1 + 0.5 x (16838 - 16383) / 16384.5
    EXPECT_NEAR(linear.Create(), 1.013885f, 1e-6f);
    for (int i = 0; i < 500; ++i) {
        const float v = linear.Create();
        EXPECT_GE(v, 0.5f);
        EXPECT_LE(v, 1.5f);
    }
    // The maximum is the plain sum of base and variance, with the sign kept: 1 - 0.5 = 0.5.
    LinearEmitter mirrored(1.0f, -0.5f);
    EXPECT_FLOAT_EQ(mirrored.GetMaxValue(), 0.5f);
    ConstantEmitter constant(3.0f);
    EXPECT_EQ(constant.Create(), 3.0f);
    EXPECT_EQ(constant.GetMaxValue(), 3.0f);
}

TEST(ParticleEmitterHolders, LifeTimeTwoAtHalfSecondStepsEndsOnTheFourth) {
    // A new holder already has one entry, which is why GetEntry(0) works without a Set.
    GenericVectorEmitter holder;
    // The time adds up to 0.5, 1.0, 1.5 and then 2.0; reaching the lifetime already ends the
    // entry, without having to pass it.
    const bool expected[] = {true, true, true, false, false};
    for (bool want : expected) EXPECT_EQ(holder.Update(0.5f, 2.0f, false), want);
    // -1 marks an expired entry. It stays in the list, so the count below is still 1.
    EXPECT_EQ(holder.GetEntry(0).time, -1.0f);
    // Expired for good: a lifetime of 0 no longer revives it.
    EXPECT_FALSE(holder.Update(0.5f, 0.0f, false));
    EXPECT_EQ(holder.GetCount(), 1u);

    GenericVectorEmitter forever;
    // A lifetime of 0 means endless, and the entry's time stays at 0 however long the steps are.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(forever.Update(10.0f, 0.0f, false));
    EXPECT_EQ(forever.GetEntry(0).time, 0.0f);
    EXPECT_EQ(forever.ChooseRandomEmitterIndex(false), 0u);
}

TEST(ParticleEmitterHolders, ReadingTypeConvertsOrKeepsTheEmitter) {
    struct Case {
        VectorEmitter::Type start;
        int typeRead;
        VectorEmitter::Type after;
    };
    const Case cases[] = {
        {VectorEmitter::TYPE_POINT, 3, VectorEmitter::TYPE_CIRCLE},
        {VectorEmitter::TYPE_BOX, 0, VectorEmitter::TYPE_BOX},  // 0 converts nothing
        {VectorEmitter::TYPE_POINT, 2, VectorEmitter::TYPE_SPHERE},
        {VectorEmitter::TYPE_CIRCLE, 1, VectorEmitter::TYPE_BOX},
        {VectorEmitter::TYPE_BOX, 9, VectorEmitter::TYPE_POINT},  // an unknown kind makes a point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " read " << c.typeRead);
        GenericVectorEmitter holder;
        holder.Set(VectorEmitterFactory::CreateEmitter(c.start));
        EmitMapSerializer in(Serializer::TO_OBJECT);
        // "Type" lies outside the "emitter" section and is needed first, since it decides which
        // emitter then reads the section. In the row that keeps its box, the position is still
        // read into it.
        in.values["Type"] = std::to_string(c.typeRead);
        in.values["emitter/Position.x"] = "1";
        in.values["emitter/Position.y"] = "2";
        in.values["emitter/Position.z"] = "3";
        in.values["emitter/radius"] = "4";
        holder.Serialize(&in);
        EXPECT_EQ(VectorEmitter::GetEmitterType(holder.Get()), c.after);
        EXPECT_EQ(holder.Get()->GetPosition(), Vector3(1, 2, 3));
    }
    // The circle made from "Type" 3 takes its radius from section "emitter".
    GenericVectorEmitter holder;
    EmitMapSerializer in(Serializer::TO_OBJECT);
    // No Set here: the holder's initial emitter is converted. "emitter/plane" is absent, so the
    // circle keeps its default plane 1.
    in.values["Type"] = "3";
    in.values["emitter/radius"] = "4";
    holder.Serialize(&in);
    auto* circle = dynamic_cast<CircleEmitter*>(holder.Get());
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->radius, 4.0f);
    EXPECT_EQ(circle->plane, 1);
}

TEST(ParticleEmitterHolders, WrittenNamesOfEveryKind) {
    GenericVectorEmitter holder;
    CircleEmitter* circle = new CircleEmitter(Vector3(1, 2, 3), 5.0f);
    circle->plane = 2;
    circle->filled = true;
    circle->ringWidth = 0.25f;
    circle->height = 6.0f;
    holder.Set(circle);
    EmitMapSerializer out(Serializer::FROM_OBJECT);
    holder.Serialize(&out);
    const std::map<std::string, std::string> want = {
        {"Type", "3"},           {"emitter/Position.x", "1.000000"}, {"emitter/Position.y", "2.000000"},
        {"emitter/Position.z", "3.000000"}, {"emitter/radius", "5.000000"}, {"emitter/plane", "2"},
        {"emitter/filled", "1"}, {"emitter/ringWidth", "0.250000"},  {"emitter/height", "6.000000"},
    };
    // Comparing whole maps catches a surplus name as well as a missing or changed one.
    EXPECT_EQ(out.values, want);

    GenericFloatEmitter value(FloatEmitterFactory::CreateLinearEmitter(2.0f, 0.5f));
    EmitMapSerializer floats(Serializer::FROM_OBJECT);
    value.Serialize(&floats);
    const std::map<std::string, std::string> wantFloat = {
        {"Type", "1"}, {"emitter/Base Value", "2.000000"}, {"emitter/Variance", "0.500000"}};
    EXPECT_EQ(floats.values, wantFloat);

    // Read back as a constant: the type changes, "Value" fills it.
    EmitMapSerializer in(Serializer::TO_OBJECT);
    // For float emitters 0 is a real type, the constant, and so does convert, unlike 0 in the
    // vector holder.
    in.values = {{"Type", "0"}, {"emitter/Value", "7"}};
    value.Serialize(&in);
    EXPECT_EQ(value->GetEmitterType(), FloatEmitter::TYPE_CONSTANT);
    EXPECT_EQ(value->Create(), 7.0f);
}

TEST(ParticleEmitterFactories, EnsureTypeReplacesOnlyWhenTheKindDiffers) {
    FloatEmitter* f = FloatEmitterFactory::CreateConstantEmitter(5.0f);
    // EnsureType returns true only if it replaced the object behind the pointer. Type 0 is already
    // there, so the 5 survives.
    EXPECT_FALSE(FloatEmitterFactory::EnsureType(&f, 0));
    EXPECT_EQ(f->Create(), 5.0f);
    EXPECT_TRUE(FloatEmitterFactory::EnsureType(&f, 1));
    EXPECT_EQ(f->GetEmitterType(), 1);
    // The new linear emitter starts with base and variance 0; the old 5 is not carried over.
    EXPECT_EQ(f->GetMaxValue(), 0.0f);
    EXPECT_TRUE(FloatEmitterFactory::EnsureType(&f, 5));  // any other value: a constant 0
    EXPECT_EQ(f->GetEmitterType(), 0);
    FloatEmitterFactory::Delete(f);
    FloatEmitterFactory::Delete(nullptr);

    VectorEmitter* v = VectorEmitterFactory::CreateBoxEmitter(Vector3(1, 1, 1), Vector3(2, 2, 2));
    EXPECT_FALSE(VectorEmitterFactory::EnsureType(&v, VectorEmitter::TYPE_BOX));
    EXPECT_EQ(v->GetPosition(), Vector3(1, 1, 1));
    EXPECT_TRUE(VectorEmitterFactory::EnsureType(&v, VectorEmitter::TYPE_SPHERE));
    EXPECT_EQ(VectorEmitter::GetEmitterType(v), VectorEmitter::TYPE_SPHERE);
    // A replacement drops the position too, so a caller who wants to keep it must save it first.
    EXPECT_EQ(v->GetPosition(), Vector3(0, 0, 0));
    VectorEmitterFactory::Delete(v);
    v = VectorEmitterFactory::CreateEmitter(VectorEmitter::TYPE_NONE);
    EXPECT_EQ(VectorEmitter::GetEmitterType(v), VectorEmitter::TYPE_POINT);
    VectorEmitterFactory::Delete(v);
    // A name's place in the list equals its type number: Constant 0, Linear 1, and below Box 1,
    // Sphere 2, Circle 3.
    EXPECT_STREQ(FloatEmitterFactory::hints, "Constant,Linear");
    EXPECT_STREQ(VectorEmitterFactory::hints, "Point,Box,Sphere,Circle");
}

TEST(ParticleEmitterFactories, CopiesBetweenKindsAreRefused) {
    CircleEmitter circle(Vector3(1, 2, 3), 4.0f);
    circle.plane = 0;
    CircleEmitter copy;
    // CopySettings writes into its argument, whereas Refresh below reads from it.
    circle.CopySettings(&copy);
    EXPECT_EQ(copy.GetPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(copy.plane, 0);
    BoxEmitter box;
    LinearEmitter linear(1.0f, 2.0f);
    ConstantEmitter constant(9.0f);
    // An unchecked downcast once: now a debug assertion, and nothing copied otherwise.
    EXPECT_DEBUG_DEATH(circle.CopySettings(&box), "another kind");
    EXPECT_DEBUG_DEATH(linear.Refresh(&constant), "another kind");
#ifdef NDEBUG
    // Only without debug assertions do the two calls run in this process; otherwise they die in a
    // child, and these objects would prove nothing.
    EXPECT_EQ(box.GetPosition(), Vector3(0, 0, 0));
    EXPECT_EQ(linear.baseValue, 1.0f);
#endif
}

}  // namespace
