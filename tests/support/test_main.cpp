#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// Tests that need an event loop (cross-thread calls, timers, sockets) find one here.
int main(int argc, char** argv) {
    // The program folder of the build and the source root, for tests that read shipped files.
    setenv("ZONARI_BIN", ZONARI_TEST_BIN_DIR, 0);
    setenv("ZONARI_SOURCE", ZONARI_TEST_SOURCE_DIR, 0);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
