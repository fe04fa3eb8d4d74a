// The window tests run on a QApplication, on the offscreen platform unless told otherwise
// (the test list is also read by running the program, without the environment of ctest).
#include <QApplication>
#include <cstdlib>
#include <memory>

std::unique_ptr<QCoreApplication> MakeTestApplication(int& argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return std::make_unique<QApplication>(argc, argv);
}
