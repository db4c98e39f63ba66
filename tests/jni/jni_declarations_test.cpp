// A library built without a JDK must look to a JVM exactly like one built with the JDK's jni.h.
#include <gtest/gtest.h>

#include "jni_layout.h"

TEST(JniDeclarations, OwnDeclarationsMatchTheJdkHeader) {
    EXPECT_EQ(jdkJniLayout(), ownJniLayout());
}
