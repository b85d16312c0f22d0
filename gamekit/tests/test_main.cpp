// The kit's tests start threads (window, drawing, terminal reader); a death test must not fork a
// copy of them, so every death test runs in a fresh process.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
