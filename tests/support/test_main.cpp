#include <gmock/gmock.h>

// Test executables have their own entry point: gtest_main does not link as a Unicode
// Windows program, and one main serves both build trees.
int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
