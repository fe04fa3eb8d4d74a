// check_screenshot PNG WIDTH HEIGHT: the picture is the main window of that size whose loop
// table shows rows: many lines of its table area carry dark (text) pixels, where an empty
// table is plain white.
// check_screenshot --zones PNG WIDTH HEIGHT TREE [en]: the picture is the zone selection
// window of that size with a filled tree, and TREE (the tree as the program printed it, one
// node a line: indentation, kind, "[path] name") holds the demo line on COM 1 and a hub data
// source, each with devices that have elements. With en no node holds a Cyrillic letter.
// check_screenshot --rows PNG WIDTH HEIGHT ROWS [en]: the picture is the main window of that
// size, and ROWS (the loop rows in sight as the program printed them, one a line: where the
// title is drawn, the whole title's width, the title) names at least three loops by path,
// device and loop, each drawn whole: the drawn text spans the whole title's width. With en
// no title holds a Cyrillic letter.

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

// Share (percent) of the pixel lines in [top, bottom) that carry a dark pixel.
int TextLineShare(const QImage& image, int top, int bottom) {
    int lines = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 100) {
                ++lines;
                break;
            }
        }
    }
    return 100 * lines / (bottom - top);
}

// The picture is width x height and its area between the margins shows text lines.
bool CheckPicture(const char* file, int width, int height, int topMargin, int bottomMargin,
                  const char* area) {
    const QImage image(QString::fromLocal8Bit(file));
    if (image.isNull()) {
        std::fprintf(stderr, "%s: not a readable picture\n", file);
        return false;
    }
    if (image.width() != width || image.height() != height) {
        std::fprintf(stderr, "picture is %dx%d, the window %dx%d\n", image.width(), image.height(),
                     width, height);
        return false;
    }
    const int share = TextLineShare(image, topMargin, height - bottomMargin);
    std::printf("%s lines with text: %d%%\n", area, share);
    if (share < 20) {
        std::fprintf(stderr, "the %s is empty\n", area);
        return false;
    }
    return true;
}

struct TTreeNode {
    QString Kind;
    QString Path;
    QString Line;
};

// The nodes of the printed tree; false when a line is not of the printed form.
bool ReadTree(const char* file, std::vector<TTreeNode>& nodes) {
    QFile in(QString::fromLocal8Bit(file));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "%s: cannot be read\n", file);
        return false;
    }
    static const QRegularExpression form(R"(^ *(source|line|device|element) \[([^\]]*)\] )");
    QTextStream stream(&in);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (line.isEmpty()) {
            continue;
        }
        const auto match = form.match(line);
        if (!match.hasMatch()) {
            std::fprintf(stderr, "not a line of the tree: %s\n", qPrintable(line));
            return false;
        }
        nodes.push_back({match.captured(1), match.captured(2), line});
    }
    return true;
}

// Devices below `prefix` that have at least one element.
int DevicesWithElements(const std::vector<TTreeNode>& nodes, const QString& prefix) {
    std::map<QString, bool> devices;
    for (const TTreeNode& node : nodes) {
        if (node.Kind == "device" && node.Path.startsWith(prefix)) {
            devices.emplace(node.Path, false);
        }
    }
    for (const TTreeNode& node : nodes) {
        if (node.Kind != "element") {
            continue;
        }
        const QString owner = node.Path.left(node.Path.lastIndexOf('/'));
        if (auto it = devices.find(owner); it != devices.end()) {
            it->second = true;
        }
    }
    int count = 0;
    for (const auto& [path, hasElements] : devices) {
        count += hasElements ? 1 : 0;
    }
    return count;
}

bool CheckZoneTree(const char* file, bool english) {
    std::vector<TTreeNode> nodes;
    if (!ReadTree(file, nodes)) {
        return false;
    }
    bool ok = true;
    static const QRegularExpression cyrillic(QString::fromUtf8("[\u0400-\u04FF]"));
    for (const TTreeNode& node : nodes) {
        if (english && node.Line.contains(cyrillic)) {
            std::fprintf(stderr, "not in English: %s\n", qPrintable(node.Line.trimmed()));
            ok = false;
        }
    }
    // The demo line is COM 1 of the local data source.
    const int lineDevices = DevicesWithElements(nodes, "/0/1/");
    std::printf("demo line: %d devices with elements\n", lineDevices);
    if (lineDevices < 2) {
        std::fprintf(stderr, "the demo line shows no devices\n");
        ok = false;
    }
    // The hub is a data source of its own, with lines and devices below them.
    QString hub;
    for (const TTreeNode& node : nodes) {
        if (node.Kind == "source" && node.Path != "/0") {
            hub = node.Path;
        }
    }
    if (hub.isEmpty()) {
        std::fprintf(stderr, "no hub in the tree\n");
        return false;
    }
    int hubLines = 0;
    for (const TTreeNode& node : nodes) {
        hubLines += node.Kind == "line" && node.Path.startsWith(hub + "/") ? 1 : 0;
    }
    const int hubDevices = DevicesWithElements(nodes, hub + "/");
    std::printf("hub %s: %d lines, %d devices with elements\n", qPrintable(hub), hubLines,
                hubDevices);
    if (hubLines < 1 || hubDevices < 2) {
        std::fprintf(stderr, "the hub shows no lines or devices\n");
        ok = false;
    }
    return ok;
}

// The columns of `area` with a pixel far from the area's background (its bottom-right
// corner, beyond the text): the leftmost and rightmost, or {-1, -1}.
std::pair<int, int> InkColumns(const QImage& image, const QRect& area) {
    const QColor background = image.pixelColor(area.bottomRight());
    std::pair<int, int> ink{-1, -1};
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - background.red()) +
                                 std::abs(c.green() - background.green()) +
                                 std::abs(c.blue() - background.blue());
            if (distance > 200) {
                ink.first = ink.first < 0 ? x : ink.first;
                ink.second = x;
                break;
            }
        }
    }
    return ink;
}

bool CheckLoopRows(const char* png, int width, int height, const char* file, bool english) {
    const QImage image(QString::fromLocal8Bit(png));
    if (image.width() != width || image.height() != height) {
        std::fprintf(stderr, "picture is %dx%d, the window %dx%d\n", image.width(), image.height(),
                     width, height);
        return false;
    }
    QFile in(QString::fromLocal8Bit(file));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "%s: cannot be read\n", file);
        return false;
    }
    // "[/0/1/1/2] device · loop": the path whole, a device and a loop name.
    static const QRegularExpression form(
        QString::fromUtf8(R"(^(\d+) (\d+) (\d+) (\d+) (\d+) (\[/[0-9/]+\] \S.* · \S.*)$)"));
    static const QRegularExpression cyrillic(QString::fromUtf8("[\u0400-\u04FF]"));
    QTextStream stream(&in);
    bool ok = true;
    int rows = 0;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (line.isEmpty()) {
            continue;
        }
        const auto match = form.match(line);
        if (!match.hasMatch()) {
            std::fprintf(stderr, "not a loop row naming path, device and loop: %s\n",
                         qPrintable(line));
            ok = false;
            continue;
        }
        ++rows;
        const QRect area(match.captured(1).toInt(), match.captured(2).toInt(),
                         match.captured(3).toInt(), match.captured(4).toInt());
        const int whole = match.captured(5).toInt();
        const QString title = match.captured(6);
        if (!image.rect().contains(area)) {
            std::fprintf(stderr, "%s: outside the picture\n", qPrintable(title));
            ok = false;
            continue;
        }
        // A cut title is drawn shortened to the column: narrower than the whole. Glyphs
        // start and end a pixel or two inside their advance.
        const auto [left, right] = InkColumns(image, area);
        const int drawn = left < 0 ? 0 : right - left + 1;
        std::printf("%s: drawn %d of %d pixels\n", qPrintable(title), drawn, whole);
        if (drawn < whole - 6 || drawn > whole + 2) {
            std::fprintf(stderr, "%s: not drawn whole\n", qPrintable(title));
            ok = false;
        }
        if (english && title.contains(cyrillic)) {
            std::fprintf(stderr, "%s: not in English\n", qPrintable(title));
            ok = false;
        }
    }
    if (rows < 3) {
        std::fprintf(stderr, "only %d loop rows in sight\n", rows);
        ok = false;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const bool zones = (argc == 6 || argc == 7) && QString(argv[1]) == "--zones";
    const bool rows = (argc == 6 || argc == 7) && QString(argv[1]) == "--rows";
    if (argc != 4 && !zones && !rows) {
        std::fprintf(stderr, "usage: check_screenshot PNG WIDTH HEIGHT\n"
                             "       check_screenshot --zones PNG WIDTH HEIGHT TREE [en]\n"
                             "       check_screenshot --rows PNG WIDTH HEIGHT ROWS [en]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    if (rows) {
        return CheckLoopRows(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5],
                             argc == 7 && QString(argv[6]) == "en")
                   ? 0
                   : 1;
    }
    char** args = zones ? argv + 1 : argv;
    const int width = std::atoi(args[2]), height = std::atoi(args[3]);
    if (zones) {
        // The tree lies below the menu and tool bar, above the OK and cancel buttons.
        const bool picture = CheckPicture(args[1], width, height, 60, 60, "tree");
        const bool tree = CheckZoneTree(args[4], argc == 7 && QString(argv[6]) == "en");
        return picture && tree ? 0 : 1;
    }
    // The table lies below the menu, tool bar and header, above the event list and the
    // bottom bar.
    return CheckPicture(args[1], width, height, 90, 150, "table") ? 0 : 1;
}
