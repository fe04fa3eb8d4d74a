#include <gtest/gtest.h>

#include <QCoreApplication>

// Tests that need an event loop (cross-thread calls, timers, sockets) find one here.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
