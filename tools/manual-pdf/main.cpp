// manual-pdf: renders the user manual's Markdown chapters into a PDF at build time.
//   manual-pdf --title T --subtitle S --contents C -o OUT.pdf CHAPTER.md...
// It draws with Qt's own text layout and PDF writer on the offscreen platform, so it runs
// on a build machine without a display.

#include "ManualDocument.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* Usage =
    "Usage: manual-pdf --title TEXT --subtitle TEXT --contents TEXT -o OUT.pdf CHAPTER.md...\n";

struct TArguments {
    TManualTexts Texts;
    QString Output;
    QStringList Chapters;
};

bool ParseArguments(const QStringList& args, TArguments& parsed) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--title" && hasValue) {
            parsed.Texts.Title = args[++i];
        } else if (arg == "--subtitle" && hasValue) {
            parsed.Texts.Subtitle = args[++i];
        } else if (arg == "--contents" && hasValue) {
            parsed.Texts.Contents = args[++i];
        } else if (arg == "-o" && hasValue) {
            parsed.Output = args[++i];
        } else if (arg.startsWith("-")) {
            return false;
        } else {
            parsed.Chapters.append(arg);
        }
    }
    return !parsed.Output.isEmpty() && !parsed.Texts.Title.isEmpty() && !parsed.Chapters.isEmpty();
}

} // namespace

int main(int argc, char** argv) {
    // No display at build time: the offscreen platform lays text out with the same fonts.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    TArguments args;
    if (!ParseArguments(QGuiApplication::arguments(), args)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    QStringList chapters;
    QString error;
    if (!ReadChapters(args.Chapters, chapters, error) ||
        !WriteManualPdf(chapters, args.Texts, args.Output, error)) {
        std::fprintf(stderr, "manual-pdf: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
