/*
 * Registers three small classes under qualified names and checks that TRttiUtil builds an object
 * from such a name. It also checks the error when a name is unknown, and the error when the
 * object's real class does not derive from the requested one.
 */
#include "platform/URttiUtil.h"

#include <gtest/gtest.h>
#include <memory>

// TGoodThing derives from TBaseThing and TOtherThing does not, which gives the failing cast below.
class TBaseThing : public TObject {};
class TGoodThing : public TBaseThing {};
class TOtherThing : public TObject {};
QV_REGISTER_CLASS(UGoodThing, TGoodThing)
QV_REGISTER_CLASS(UOtherThing, TOtherThing)

TEST(RttiUtil, CreatesRegisteredClassAndChecksItsBase)
{
    std::unique_ptr<TBaseThing> thing(TRttiUtil::CreateObjectAs<TBaseThing>(QStringLiteral("UGoodThing.TGoodThing")));
    ASSERT_TRUE(thing);
    EXPECT_EQ(thing->ClassName(), QStringLiteral("TGoodThing"));
}

TEST(RttiUtil, UnknownNameAndWrongClassRaiseTheirMessages)
{
    try {
        TRttiUtil::CreateObjectByName(QStringLiteral("UNope.TNope"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can not find class type: UNope.TNope"));
    }
    try {
        TRttiUtil::CreateObjectAs<TBaseThing>(QStringLiteral("UOtherThing.TOtherThing"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cast Error: TObject to TBaseThing, Real type: TOtherThing"));
    }
    try {
        TRttiUtil::CreateComponentAs<TBaseThing>(QStringLiteral("UOtherThing.TOtherThing"));
        FAIL();
    } catch (const Exception &e) {
        // CreateComponentAs names TComponent as the source type, where CreateObjectAs names
        // TObject.
        EXPECT_EQ(e.message(), QStringLiteral("Cast Error: TComponent to TBaseThing, Real type: TOtherThing"));
    }
}
