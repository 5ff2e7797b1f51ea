/*
 * Checks that an EDatabaseError caught as its Exception base keeps its text for message() and
 * what() and reports its class name.
 */
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, CarryMessageAndClassName)
{
    try {
        throw EDatabaseError(QStringLiteral("Table \"x\" not found"));
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Table \"x\" not found"));
        EXPECT_STREQ(e.what(), "Table \"x\" not found");
        EXPECT_EQ(e.className(), QStringLiteral("EDatabaseError"));
    }
    // An EAbstractError built without text carries a fixed default message.
    EXPECT_EQ(EAbstractError().message(), QStringLiteral("Abstract Error"));
}
