#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

// A test program of windows defines this to make a QApplication; the others run on a
// QCoreApplication.
std::unique_ptr<QCoreApplication> MakeTestApplication(int& argc, char** argv) __attribute__((weak));

// Tests that need an event loop (cross-thread calls, timers, sockets) find one here.
int main(int argc, char** argv) {
    // The program folder of the build and the source root, for tests that read shipped files.
    setenv("ZONARI_BIN", ZONARI_TEST_BIN_DIR, 0);
    setenv("ZONARI_SOURCE", ZONARI_TEST_SOURCE_DIR, 0);
    const std::unique_ptr<QCoreApplication> app =
        MakeTestApplication != nullptr ? MakeTestApplication(argc, argv)
                                       : std::make_unique<QCoreApplication>(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
