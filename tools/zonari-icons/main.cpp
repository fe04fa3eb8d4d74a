// zonari-icons SVG FOLDER SIZE...: writes FOLDER/<size>x<size>/zonari.png for each size,
// the SVG drawn to fill the square.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <iostream>

// Renders the SVG once per size into a transparent square image and saves it; the first bad size
// or failed save stops the run, leaving the sizes already written.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::cerr << "usage: zonari-icons SVG FOLDER SIZE...\n";
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::cerr << "zonari-icons: cannot read " << argv[1] << "\n";
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        // toInt gives 0 for text that is not a number, so such text is rejected along with
        // negative sizes.
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size <= 0) {
            std::cerr << "zonari-icons: bad size " << argv[i] << "\n";
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        // Size 48 gives FOLDER/48x48.
        const QString dir = QStringLiteral("%1/%2x%2").arg(folder).arg(size);
        QDir().mkpath(dir);
        if (!image.save(dir + QStringLiteral("/zonari.png"))) {
            std::cerr << "zonari-icons: cannot write " << dir.toStdString() << "/zonari.png\n";
            return 1;
        }
    }
    return 0;
}
