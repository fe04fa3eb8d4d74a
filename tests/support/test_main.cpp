#ifdef ZONARI_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <cstdlib>
#include <gtest/gtest.h>

// Tests that need an event loop (cross-thread calls, timers, sockets) find one here.
int main(int argc, char** argv) {
    // The program folder of the build and the source root, for tests that read shipped files.
    setenv("ZONARI_BIN", ZONARI_TEST_BIN_DIR, 0);
    setenv("ZONARI_SOURCE", ZONARI_TEST_SOURCE_DIR, 0);
#ifdef ZONARI_TEST_WIDGETS
    // Window tests: widgets on the platform of QT_QPA_PLATFORM (offscreen under ctest), and
    // offscreen when it is not set: the test list is also read by running the program,
    // without the environment of ctest and maybe without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
