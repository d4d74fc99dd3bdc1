/*
 * Checks placement and visibility maths against numbers worked out by hand. A transformation is
 * fed either a whole matrix or separate scale, rotation and translation, and the tests watch the
 * stale flag to see when the matrix is kept and when it is composed again. The same parts are then
 * sent through the binary XML writer and reader by way of a render object, byte for byte. Last,
 * boxes are sorted against a frustum built from a projection matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/math/Matrix4Util.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "base/serialization/SerializationTestSupport.h"
#include "engine/render/Frustum.h"
#include "engine/render/RenderObject.h"
#include "engine/render/Transformation.h"

namespace {

// Compares element by element with an absolute tolerance, so one element off by more than eps is
// enough to fail.
bool Near(const Matrix4& a, const Matrix4& b, float eps = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > eps) return false;
    return true;
}

}  // namespace

TEST(TransformationTest, DecompositionTable) {
    struct Case {
        const char* name;
        Matrix4 m;
        Vector3 translation, scale;
        Quaternion rotation;
    };
    // A turn by 90 degrees has the quaternion (cos 45, 0, 0, sin 45) about z, and both values are
    // the square root of 0.5.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"translation", Matrix4Util::CreateTranslation(Vector3(1, -2, 3)), Vector3(1, -2, 3), Vector3(1, 1, 1),
         Quaternion(1, 0, 0, 0)},
        {"scale", Matrix4Util::CreateScale(Vector3(2, 3, 4)), Vector3(0, 0, 0), Vector3(2, 3, 4),
         Quaternion(1, 0, 0, 0)},
        // 90 degrees about z, scaled by 2 in x, moved: columns (0, 2, 0), (-1, 0, 0), (0, 0, 1).
        {"rotation", Matrix4(0, -1, 0, 5, 2, 0, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1), Vector3(5, 6, 7), Vector3(2, 1, 1),
         Quaternion(h, 0, 0, h)},
    };
    for (const Case& c : cases) {
        Transformation t(c.m);
        EXPECT_FALSE(t.IsStale()) << c.name;
        EXPECT_EQ(c.m, t.GetMatrix()) << c.name;  // kept as given, not rebuilt
        EXPECT_EQ(c.translation, t.GetTranslation()) << c.name;
        EXPECT_NEAR(c.scale.x, t.GetScale().x, 1e-6f) << c.name;
        EXPECT_NEAR(c.scale.y, t.GetScale().y, 1e-6f) << c.name;
        EXPECT_NEAR(c.scale.z, t.GetScale().z, 1e-6f) << c.name;
        const Quaternion& q = t.GetRotation();
        // q and -q describe the same rotation, so the sign is settled by making w non-negative
        // before w and z are compared with the table.
        const float sign = q.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(c.rotation.w, sign * q.w, 1e-5f) << c.name;
        EXPECT_NEAR(c.rotation.z, sign * q.z, 1e-5f) << c.name;
        // Rebuilt from the parts, the same matrix.
        Transformation copy;
        // Assignment brings over the parts and leaves the copy stale, so GetMatrix below has to
        // compose the matrix. Asking t itself would only return the matrix it was given.
        copy = t;
        EXPECT_TRUE(copy.IsStale());
        EXPECT_TRUE(Near(c.m, copy.GetMatrix())) << c.name;
    }
}

TEST(TransformationTest, ScaleFirstThenRotationThenTranslation) {
    Transformation t;
    t.SetScale(Vector3(2, 1, 1));
    t.SetRotation(Quaternion(Vector3(0, 0, 1), 1.5707964f));
    t.SetTranslation(Vector3(10, 0, 0));
    // The order shows in y: turning first and scaling x afterwards would take (1, 0, 0) to (0, 1,
    // 0) and end at (10, 1, 0) instead of (10, 2, 0).
    const Vector3 p = t.GetMatrix() * Vector3(1, 0, 0);  // (2, 0, 0), turned to (0, 2, 0), moved
    EXPECT_NEAR(10.0f, p.x, 1e-5f);
    EXPECT_NEAR(2.0f, p.y, 1e-5f);
    // GetMatrix composed the matrix from the three parts set above and cleared the flag.
    EXPECT_FALSE(t.IsStale());
    EXPECT_EQ(Vector3(5, 0, 0), Transformation::CreateTranslation(Vector3(5, 0, 0)).GetMatrix().GetTranslation());
}

namespace {

// Gives Render and Queue empty bodies, because the test needs only an object with the base class's
// transformation and Serialize.
class Placed : public RenderObject {
public:
    void Render(RendererInterface*) const override {}
    void Queue() override {}
};

}  // namespace

// A render object stores its placement alone, in a section "Transformation":
// translation (x, y, z), rotation (w first) and scale, as binary XML nodes.
TEST(TransformationTest, RenderObjectPlacementIsStoredAndReadBack) {
    using serialization_test::Bytes;
    Placed placed;
    // A name is set so that the byte comparison fails if Serialize ever writes it.
    placed.SetName(String("not stored"));
    placed.transformation.SetTranslation(Vector3(1, -2, 3));
    placed.transformation.SetRotation(Quaternion(0, 0, 0, 1));  // half a turn about z
    placed.transformation.SetScale(Vector3(2, 4, 0.5f));

    Bytes bytes;
    {
        VectorFile file(&bytes);
        BinXmlSerializerFromObject writer(&file);
        placed.Serialize(&writer);
    }
    Bytes expected = {0x00, 0x6C, 0x6D, 0x62};
    // Appends the record that ties a name to its number, which later nodes use in place of the
    // name. The length counts the closing zero, so "Scale" is written with 6, and it must fit in
    // the one byte filled here.
    const auto define = [&](unsigned char tag, const std::string& name) {
        const Bytes header = {0x18, 0x00, tag, 0x00, 0x00, 0x00, static_cast<unsigned char>(name.size() + 1)};
        expected.insert(expected.end(), header.begin(), header.end());
        expected.insert(expected.end(), name.begin(), name.end());
        expected.push_back(0x00);
    };
    const auto node = [&](const Bytes& b) { expected.insert(expected.end(), b.begin(), b.end()); };
    define(0, "Transformation");
    node({0x00, 0x00, 0x00});
    define(1, "Translation");
    // After the three leading bytes come the floats, high byte first: 3F 80 00 00 is the 1 set for
    // x.
    node({0x0F, 0x00, 0x01, 0x3F, 0x80, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00});
    define(2, "Rotation");
    // With w first, the single 1 of this half turn sits in the last four bytes, which are z.
    node({0x14, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00,
          0x00});
    define(3, "Scale");
    node({0x0F, 0x00, 0x03, 0x40, 0x00, 0x00, 0x00, 0x40, 0x80, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00});
    node({0x01, 0x00, 0x00});
    EXPECT_EQ(expected, bytes);

    // Read into an object whose matrix is current: the matrix follows the parts read.
    Placed back;
    // Asking for the matrix makes it current, so the flag seen after reading can only come from
    // the reading.
    EXPECT_EQ(Matrix4(), back.transformation.GetMatrix());
    MemoryFile file = serialization_test::ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    back.Serialize(&reader);
    // This has to come before the next GetMatrix, which composes the matrix and clears the flag.
    EXPECT_TRUE(back.transformation.IsStale());
    EXPECT_EQ(Vector3(1, -2, 3), back.transformation.GetTranslation());
    EXPECT_EQ(Vector3(2, 4, 0.5f), back.transformation.GetScale());
    const Quaternion& q = back.transformation.GetRotation();
    EXPECT_EQ(0.0f, q.w);
    EXPECT_EQ(1.0f, q.z);
    // Half a turn about z negates the x and y columns: scale (2, 4, 0.5) gives -2, -4 and 0.5 on
    // the diagonal, with the translation in the last column.
    EXPECT_TRUE(Near(Matrix4(-2, 0, 0, 1, 0, -4, 0, -2, 0, 0, 0.5f, 3, 0, 0, 0, 1), back.transformation.GetMatrix()));
}

TEST(FrustumTest, BoxTable) {
    // Looking along +z from the origin, 90 degrees, depth 1 to 100.
    Frustum f;
    // With 90 degrees and aspect 1 the side planes are |x| = z and |y| = z, so at depth 10 the
    // view reaches from -10 to 10.
    f.FromViewProjectionMatrix(Matrix4::IDENTITY, Matrix4Util::CreatePerspectiveProjection(1.5707964f, 1.0f, 1.0f, 100.0f));
    struct Case {
        const char* name;
        AxisAlignedBox box;
        // 0 is wholly inside, 1 is crossing at least one plane, 2 is wholly outside.
        int result;
    };
    const Case cases[] = {
        {"inside", AxisAlignedBox(Vector3(-1, -1, 10), Vector3(1, 1, 12)), 0},
        {"crossing the left plane", AxisAlignedBox(Vector3(-30, -1, 10), Vector3(0, 1, 12)), 1},
        {"crossing the near plane", AxisAlignedBox(Vector3(-0.1f, -0.1f, 0.5f), Vector3(0.1f, 0.1f, 2)), 1},
        {"behind the camera", AxisAlignedBox(Vector3(-1, -1, -5), Vector3(1, 1, -2)), 2},
        {"beyond far, also across left", AxisAlignedBox(Vector3(-500, -1, 150), Vector3(0, 1, 160)), 2},
        {"right of the view", AxisAlignedBox(Vector3(20, -1, 10), Vector3(22, 1, 12)), 2},
        {"touching the right plane from inside", AxisAlignedBox(Vector3(0, -1, 10), Vector3(10, 1, 12)), 0},
    };
    // Outside wins over crossing: the box at depth 150 to 160 straddles the left plane but lies
    // past the far plane at 100, so it gives 2. The touching box has its corner x = 10 at z = 10,
    // right on the plane, and still gives 0.
    for (const Case& c : cases) EXPECT_EQ(c.result, f.Intersects(c.box)) << c.name;
    // A box whose nearest corner is exactly on the plane counts as inside it.
    EXPECT_FALSE(Frustum::IsIntersectingPlane(AxisAlignedBox(Vector3(0, 0, 0), Vector3(1, 1, 1)), Vector4(1, 0, 0, 0)));
    // The plane (1, 0, 0, 0) has its inner side at x >= 0, so a box from -1 to 1 has corners on
    // both sides.
    EXPECT_TRUE(Frustum::IsIntersectingPlane(AxisAlignedBox(Vector3(-1, 0, 0), Vector3(1, 1, 1)), Vector4(1, 0, 0, 0)));
    EXPECT_TRUE(Frustum::IsOutsidePlane(AxisAlignedBox(Vector3(-2, 0, 0), Vector3(-1, 1, 1)), Vector4(1, 0, 0, 0)));
}
