// check_screenshot PNG WIDTH HEIGHT: the picture is a window of that size whose loop table
// shows rows: many lines of its table area carry dark (text) pixels, where an empty table
// is plain white.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: check_screenshot PNG WIDTH HEIGHT\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "%s: not a readable picture\n", argv[1]);
        return 1;
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    if (image.width() != width || image.height() != height) {
        std::fprintf(stderr, "picture is %dx%d, the window %dx%d\n", image.width(), image.height(),
                     width, height);
        return 1;
    }
    // The table lies below the menu, tool bar and header, above the event list and the
    // bottom bar.
    const int top = 90, bottom = height - 150;
    int lines = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < width; ++x) {
            if (qGray(image.pixel(x, y)) < 100) {
                ++lines;
                break;
            }
        }
    }
    const int share = 100 * lines / (bottom - top);
    std::printf("table lines with text: %d of %d (%d%%)\n", lines, bottom - top, share);
    if (share < 20) {
        std::fprintf(stderr, "the table is empty\n");
        return 1;
    }
    return 0;
}
