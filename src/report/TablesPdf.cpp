#include "report/TablesPdf.h"

#include "report/ReportPageLayout.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <memory>

namespace {

constexpr int Resolution = 300;
constexpr double BodyPoints = 8;
// The longest word of a cell below the header counts only up to this share of the page:
// a longer one (a long path, a number without blanks) breaks where it must.
constexpr double LongestWordShare = 0.3;
// The sizes a table's header row may take, largest first.
constexpr double HeaderPoints[] = {BodyPoints, 7.5, 7, 6.5, 6};
const QColor HeaderFill(0xe0, 0xe0, 0xe0);
const QColor AttentionText(0xa0, 0x00, 0x00);
const QColor RuleColour(0x80, 0x80, 0x80);

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Lays a document out on A4 pages: the title and its particulars, then each table under
// its caption. A table spans the text width; a row is never split between pages, and a
// table continued on a new page repeats its header row there. Run once without a painter
// to count the pages, then with one to draw them.
class TReportPages {
public:
    TReportPages(QPdfWriter& writer, const TReportPdfDocument& document)
        : FWriter(writer), FDocument(document) {
        FBody = QFont(QStringLiteral("DejaVu Sans"));
        FBody.setPointSizeF(BodyPoints);
        FBold = FBody;
        FBold.setBold(true);
        FTitle = FBold;
        FTitle.setPointSizeF(16);
        FCaption = FBold;
        FCaption.setPointSizeF(12);
        FWidth = writer.width();
        FPad = Px(2.5);
        FFooter = QFontMetricsF(FBody, &FWriter).height() + Px(6);
        FBottom = writer.height() - FFooter;
    }

    // Lays out (and draws, with a painter) every page; the number of pages.
    int Run(QPainter* painter, int pages) {
        FPainter = painter;
        FPages = pages;
        FPage = 1;
        FY = 0;
        Paragraph(Q(FDocument.Title), FTitle, 0);
        bool first = true;
        for (const std::string& line : FDocument.Lines) {
            Paragraph(Q(line), FBody, first ? Px(4) : Px(1));
            first = false;
        }
        for (const TReportPdfTable& table : FDocument.Tables) {
            Table(table);
        }
        Footer();
        return FPage;
    }

private:
    double Px(double points) const { return points * FWriter.resolution() / 72.0; }

    // The text in lines of `width`: broken between words, and inside a word only when the
    // word alone is wider than the line.
    std::unique_ptr<QTextLayout> Lay(const QString& text, const QFont& font, double width,
                                     double& height) const {
        auto layout = std::make_unique<QTextLayout>(text, font, &FWriter);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        height = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(std::max(width, 1.0));
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout->endLayout();
        height = std::max(height, QFontMetricsF(font, &FWriter).height());
        return layout;
    }

    double TextHeight(const QFont& font, double width, const QString& text) const {
        double height = 0;
        Lay(text, font, width, height);
        return height;
    }

    void Draw(const QString& text, const QFont& font, const QRectF& area,
              const QColor& colour) const {
        double height = 0;
        const auto layout = Lay(text, font, area.width(), height);
        FPainter->setPen(colour);
        layout->draw(FPainter, area.topLeft());
    }

    double LongestWord(const QFont& font, const QString& text) const {
        const QFontMetricsF metrics(font, &FWriter);
        double longest = 0;
        for (const QString& word :
             text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            longest = std::max(longest, metrics.horizontalAdvance(word));
        }
        return longest;
    }

    void NewPage() {
        Footer();
        if (FPainter != nullptr) {
            FWriter.newPage();
        }
        ++FPage;
        FY = 0;
    }

    void Footer() {
        if (FPainter == nullptr) {
            return;
        }
        FPainter->setFont(FBody);
        FPainter->setPen(Qt::black);
        const QRectF area(0, FBottom + Px(6), FWidth, FFooter - Px(6));
        FPainter->drawText(area, Qt::AlignLeft | Qt::AlignBottom, Q(FDocument.Title));
        FPainter->drawText(area, Qt::AlignRight | Qt::AlignBottom,
                           QStringLiteral("%1 / %2").arg(FPage).arg(FPages));
    }

    void Paragraph(const QString& text, const QFont& font, double spaceBefore,
                   const QColor& colour = Qt::black) {
        const double height = TextHeight(font, FWidth, text);
        if (FY > 0 && FY + spaceBefore + height > FBottom) {
            NewPage();
        } else {
            FY += spaceBefore;
        }
        if (FPainter != nullptr) {
            Draw(text, font, QRectF(0, FY, FWidth, height), colour);
        }
        FY += height;
    }

    // One row of cells at FY; `fill` paints the background (the header row).
    void Row(const std::vector<double>& widths, const std::vector<QString>& cells, double height,
             const QFont& font, const QColor& colour, bool fill) {
        if (FPainter == nullptr) {
            return;
        }
        double x = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const QRectF cell(x, FY, widths[c], height);
            if (fill) {
                FPainter->fillRect(cell, HeaderFill);
            }
            FPainter->setPen(QPen(RuleColour, Px(0.5)));
            FPainter->drawRect(cell);
            if (c < cells.size() && !cells[c].isEmpty()) {
                Draw(cells[c], font, cell.adjusted(FPad, FPad, -FPad, -FPad), colour);
            }
            x += widths[c];
        }
    }

    double RowHeight(const std::vector<double>& widths, const std::vector<QString>& cells,
                     const QFont& font) const {
        double height = 0;
        for (std::size_t c = 0; c < widths.size() && c < cells.size(); ++c) {
            height = std::max(height, TextHeight(font, widths[c] - 2 * FPad, cells[c]));
        }
        return height + 2 * FPad;
    }

    void Table(const TReportPdfTable& drawn) {
        const TReportTable& table = drawn.Table;
        const double captionSpace = Px(10);
        const QString caption = Q(table.Caption);
        const double captionHeight = TextHeight(FCaption, FWidth, caption) + Px(3);
        if (table.Rows.empty() && !drawn.EmptyNote.empty()) {
            Paragraph(caption, FCaption, captionSpace);
            Paragraph(Q(drawn.EmptyNote), FBody, Px(3));
            return;
        }
        std::vector<QString> headers;
        for (const std::string& header : table.Headers) {
            headers.push_back(Q(header));
        }
        std::vector<std::vector<QString>> rows;
        for (const auto& row : table.Rows) {
            std::vector<QString> cells;
            for (const std::string& cell : row) {
                cells.push_back(Q(cell));
            }
            cells.resize(headers.size());
            rows.push_back(std::move(cells));
        }
        QFont headerFont;
        const std::vector<double> widths = Widths(headers, rows, headerFont);
        const double headerHeight = RowHeight(widths, headers, headerFont);
        const QColor colour = drawn.Attention ? AttentionText : QColor(Qt::black);

        // The caption stays with the header row and the first row.
        const double firstHeight = rows.empty() ? 0 : RowHeight(widths, rows.front(), FBody);
        if (FY > 0 && FY + captionSpace + captionHeight + headerHeight + firstHeight > FBottom) {
            NewPage();
        } else if (FY > 0) {
            FY += captionSpace;
        }
        if (FPainter != nullptr) {
            Draw(caption, FCaption, QRectF(0, FY, FWidth, captionHeight), Qt::black);
        }
        FY += captionHeight;
        Row(widths, headers, headerHeight, headerFont, Qt::black, true);
        FY += headerHeight;

        const std::vector<QString>* above = nullptr;
        for (const std::vector<QString>& row : rows) {
            std::vector<QString> shown = Shown(row, above);
            double height = RowHeight(widths, shown, FBody);
            if (FY + height > FBottom && FY > headerHeight) {
                NewPage();
                Row(widths, headers, headerHeight, headerFont, Qt::black, true);
                FY += headerHeight;
                // The first row of a page names its element and device again.
                shown = row;
                height = RowHeight(widths, shown, FBody);
            }
            Row(widths, shown, height, FBody, colour, false);
            FY += height;
            above = &row;
        }
    }

    // The leading cells that repeat the row above (the same element, the same device) are
    // left empty, so that each group reads as one block; the last two cells always show.
    static std::vector<QString> Shown(const std::vector<QString>& row,
                                      const std::vector<QString>* above) {
        std::vector<QString> shown = row;
        bool repeating = above != nullptr;
        for (std::size_t c = 0; c < row.size(); ++c) {
            repeating = repeating && c + 2 < row.size() && (*above)[c] == row[c];
            if (repeating) {
                shown[c].clear();
            }
        }
        return shown;
    }

    // The columns' widths, and the header font that keeps every header word whole: the
    // table's font, or a smaller one while the header's longest words do not fit side by
    // side at that size.
    std::vector<double> Widths(const std::vector<QString>& headers,
                               const std::vector<std::vector<QString>>& rows,
                               QFont& headerFont) const {
        const QFontMetricsF body(FBody, &FWriter);
        std::vector<TReportColumnNeed> needs(headers.size());
        for (std::size_t c = 0; c < headers.size(); ++c) {
            double least = 0;
            double natural = 0;
            for (const auto& row : rows) {
                least = std::max(least,
                                 std::min(LongestWord(FBody, row[c]), FWidth * LongestWordShare));
                natural = std::max(natural, body.horizontalAdvance(row[c]));
            }
            needs[c] = {least, natural};
        }
        std::vector<TReportColumnNeed> withHeaders;
        for (const double points : HeaderPoints) {
            headerFont = FBold;
            headerFont.setPointSizeF(points);
            withHeaders = needs;
            double total = 0;
            for (std::size_t c = 0; c < headers.size(); ++c) {
                // A header wraps between its words rather than take the room of the texts
                // below; a little is added so that rounding never wraps a word that fits.
                const double word = LongestWord(headerFont, headers[c]);
                withHeaders[c].Least = std::max(withHeaders[c].Least, word) + 2 * FPad + Px(1);
                withHeaders[c].Natural = std::max(withHeaders[c].Natural, word) + 2 * FPad + Px(1);
                total += withHeaders[c].Least;
            }
            if (total <= FWidth) {
                break;
            }
        }
        return ReportColumnWidths(withHeaders, FWidth);
    }

    QPdfWriter& FWriter;
    const TReportPdfDocument& FDocument;
    QPainter* FPainter = nullptr;
    QFont FBody, FBold, FTitle, FCaption;
    double FWidth = 0;
    double FBottom = 0;
    double FFooter = 0;
    double FPad = 0;
    double FY = 0;
    int FPage = 1;
    int FPages = 1;
};

} // namespace

bool WriteTablesPdf(const TReportPdfDocument& document, const std::string& path,
                    std::string& error) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        error = "a PDF needs a QGuiApplication";
        return false;
    }
    const QString file = QString::fromStdString(path);
    {
        // QPdfWriter says nothing when it cannot open its file: try it first.
        QFile probe(file);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error = "cannot write " + path + ": " + probe.errorString().toStdString();
            return false;
        }
    }
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setResolution(Resolution);
    writer.setTitle(QString::fromStdString(document.Title));
    writer.setCreator(QStringLiteral("Zonari"));

    TReportPages pages(writer, document);
    const int count = pages.Run(nullptr, 0);
    {
        QPainter painter(&writer);
        if (!painter.isActive()) {
            error = "cannot write " + path;
            return false;
        }
        pages.Run(&painter, count);
    }
    if (QFile(file).size() == 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
