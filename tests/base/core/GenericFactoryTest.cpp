/*
 * Tests a factory that maps names to create and clone functions. Classes enter it through a static
 * macro, from a separate library or by an explicit Register call, and Create then looks the name
 * up. The Shape tests share one factory instance, so a name registered by one test stays for those
 * that run later.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/core/FatalError.h"
#include "base/core/GenericFactory.h"
#include "base/core/Object.h"
#include "base/core/String.h"
#include "base/core/VortaneAutoRegister.h"

namespace {

struct Shape {
    virtual ~Shape() = default;
    virtual int Corners() const = 0;
    // Not set by any constructor argument, so a copied value shows that Clone copies the source
    // and does not just make a new object.
    int tag = 0;
};
struct Triangle : Shape {
    int Corners() const override { return 3; }
};
struct Square : Shape {
    int Corners() const override { return 4; }
};

using ShapeFactory = GenericFactory<Shape, String>;

std::string lastFatalMessage;
void RecordFatal(const char* message) { lastFatalMessage = message; }

}  // namespace

// Registered by this module's static initialiser, before main.
VORTANE_AUTO_REGISTER(Shape, Triangle)

TEST(GenericFactoryTest, StaticRegistrationCreatesByName) {
    // Create returns a raw pointer that the caller must delete, hence the unique_ptr. With true as
    // second argument an unknown name is a fatal error; with false it just gives null.
    std::unique_ptr<Shape> shape(ShapeFactory::Instance()->Create("Triangle", true));
    ASSERT_NE(nullptr, shape);
    EXPECT_EQ(3, shape->Corners());
    EXPECT_EQ(0, VortaneAutoRegister::autoRegisterShapeTriangle);
}

TEST(GenericFactoryTest, ClassRegisteredInSeparateLibraryIsCreatedByName) {
    // Nothing references the library's class: only its registration survives.
    std::unique_ptr<Object> probe(GenericFactory<Object, String>::Instance()->Create("RegistrationProbe", false));
    ASSERT_NE(nullptr, probe);
    EXPECT_STREQ("RegistrationProbe", probe->GetType().c_str());
}

TEST(GenericFactoryTest, SecondRegistrationWins) {
    // The same name is bound first to Triangle, then to Square; 4 corners instead of 3 show that
    // the later entry replaced the earlier one.
    ShapeFactory::Instance()->Register("Polygon", &FactoryRegister<Shape, Triangle, String>::CreateInstance,
                                       &FactoryRegister<Shape, Triangle, String>::Clone);
    ShapeFactory::Instance()->Register("Polygon", &FactoryRegister<Shape, Square, String>::CreateInstance,
                                       &FactoryRegister<Shape, Square, String>::Clone);
    std::unique_ptr<Shape> shape(ShapeFactory::Instance()->Create("Polygon", false));
    ASSERT_NE(nullptr, shape);
    EXPECT_EQ(4, shape->Corners());
}

TEST(GenericFactoryTest, NamesAreCaseSensitiveAndUnknownGivesNull) {
    // Only "Triangle" is registered, so the lower-case spelling finds nothing.
    EXPECT_EQ(nullptr, ShapeFactory::Instance()->Create("triangle", false));
    EXPECT_EQ(nullptr, ShapeFactory::Instance()->Create("", false));
}

TEST(GenericFactoryTest, CloneCopiesTheSource) {
    Square source;
    source.tag = 42;
    std::unique_ptr<Shape> copy(FactoryRegister<Shape, Square, String>::Clone(&source));
    EXPECT_EQ(42, copy->tag);
    EXPECT_EQ(4, copy->Corners());
}

TEST(GenericFactoryDeathTest, UnknownNameWithFatalEndsWith226AndNamesIt) {
    // Relies on the default fatal error handler being installed, since that is what exits with
    // 226.
    EXPECT_EXIT(ShapeFactory::Instance()->Create("Hexagon", true), ::testing::ExitedWithCode(226),
                "Factory: could not create\n\"Hexagon\"");
}

TEST(GenericFactoryTest, UnknownNameWithReturningHandlerGivesNull) {
    // A handler that returns lets Create carry on after the error, and it must then give null. The
    // old handler is put back before the checks.
    FatalError::Handler previous = FatalError::SetFatalErrorHandler(&RecordFatal);
    lastFatalMessage.clear();
    Shape* shape = ShapeFactory::Instance()->Create("Hexagon", true);
    FatalError::SetFatalErrorHandler(previous);
    EXPECT_EQ(nullptr, shape);
    EXPECT_EQ("Factory: could not create\n\"Hexagon\"", lastFatalMessage);
}
