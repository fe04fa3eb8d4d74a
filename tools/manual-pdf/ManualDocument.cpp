#include "ManualDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <cmath>
#include <vector>

namespace {

constexpr int Resolution = 300; // dots per inch of the page's coordinates
constexpr const char* BodyFont = "DejaVu Sans";
constexpr double BodyPointSize = 10.5;
constexpr double FooterMillimetres = 8;

struct TChapterStart {
    QString Heading;
    int Page = 0; // 0-based page of the chapter text (the title page not counted)
};

// Without shaping, Latin and Cyrillic text keeps one glyph per letter: a ligature ("fi")
// would stand in the PDF as one character, and a search for "certificate" would miss it.
QFont ManualFont(double points, QFont::Weight weight = QFont::Normal) {
    QFont font(BodyFont);
    font.setPointSizeF(points);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

double MillimetresToDots(double mm) {
    return mm * Resolution / 25.4;
}

// Each chapter is read as Markdown of its own, so that a construct one chapter leaves open
// (raw HTML, a code fence) cannot swallow the chapters after it.
void AppendChapters(QTextDocument& doc, const QStringList& chapters) {
    QTextCursor cursor(&doc);
    bool first = true;
    for (const QString& text : chapters) {
        QTextDocument chapter;
        chapter.setDefaultFont(doc.defaultFont());
        chapter.setMarkdown(text);
        cursor.movePosition(QTextCursor::End);
        if (!first) {
            cursor.insertBlock();
        }
        // The fragment's first block takes the block it lands in: give that block the
        // chapter's first format (the heading), which the insertion keeps.
        cursor.setBlockFormat(chapter.begin().blockFormat());
        cursor.setBlockCharFormat(chapter.begin().charFormat());
        cursor.insertFragment(QTextDocumentFragment(&chapter));
        first = false;
    }
}

// Every chapter after the first begins on a new page.
void BreakBeforeChapters(QTextDocument& doc) {
    bool first = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() != 1) {
            continue;
        }
        if (!first) {
            QTextBlockFormat format;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).mergeBlockFormat(format);
        }
        first = false;
    }
}

bool IsCode(const QTextBlock& block) {
    return block.isValid() && (block.blockFormat().hasProperty(QTextFormat::BlockCodeFence) ||
                               block.blockFormat().nonBreakableLines());
}

// Room between paragraphs and around headings, and tables across the page with padded
// cells: the Markdown import sets none of it.
void SpaceOut(QTextDocument& doc) {
    const double point = Resolution / 72.0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format;
        const int level = block.blockFormat().headingLevel();
        if (IsCode(block)) {
            // A code block is one block per line: room around the block, none inside it,
            // on a grey ground.
            format.setTopMargin(IsCode(block.previous()) ? 0 : 2 * point);
            format.setBottomMargin(IsCode(block.next()) ? 0 : 7 * point);
            format.setLeftMargin(4 * point);
            format.setBackground(QColor(0xf0, 0xf0, 0xf0));
        } else if (level > 0) {
            format.setTopMargin((level == 1 ? 4 : 12) * point);
            format.setBottomMargin((level == 1 ? 10 : 4) * point);
        } else if (!block.textList() && !QTextCursor(block).currentTable()) {
            format.setBottomMargin(5 * point);
        } else {
            format.setBottomMargin(2 * point);
        }
        QTextCursor(block).mergeBlockFormat(format);
    }
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setCellPadding(3 * point);
            format.setBorderCollapse(true);
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            format.setBottomMargin(6 * point);
            table->setFormat(format);
        }
    }
}

std::vector<TChapterStart> ChapterStarts(QTextDocument& doc) {
    std::vector<TChapterStart> starts;
    const double pageHeight = doc.pageSize().height();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 1) {
            const double top = doc.documentLayout()->blockBoundingRect(block).top();
            starts.push_back({block.text(), static_cast<int>(top / pageHeight)});
        }
    }
    return starts;
}

void DrawTitlePage(QPainter& painter, const QRectF& area, const TManualTexts& texts,
                   const std::vector<TChapterStart>& starts, int firstTextPage) {
    const QFont title = ManualFont(26, QFont::Bold);
    const QFont subtitle = ManualFont(13);
    const QFont heading = ManualFont(14, QFont::Bold);
    const QFont entry = ManualFont(11);

    double y = area.top() + area.height() * 0.18;
    painter.setFont(title);
    QRectF box(area.left(), y, area.width(), area.height());
    QRectF used = painter.boundingRect(box, Qt::AlignLeft | Qt::TextWordWrap, texts.Title);
    painter.drawText(box, Qt::AlignLeft | Qt::TextWordWrap, texts.Title);
    y = used.bottom() + MillimetresToDots(6);

    painter.setFont(subtitle);
    box = QRectF(area.left(), y, area.width(), area.height());
    used = painter.boundingRect(box, Qt::AlignLeft | Qt::TextWordWrap, texts.Subtitle);
    painter.drawText(box, Qt::AlignLeft | Qt::TextWordWrap, texts.Subtitle);
    y = used.bottom() + MillimetresToDots(25);

    if (texts.Contents.isEmpty()) {
        return;
    }
    painter.setFont(heading);
    const double headingHeight = QFontMetricsF(painter.font(), painter.device()).height();
    painter.drawText(QRectF(area.left(), y, area.width(), headingHeight), Qt::AlignLeft,
                     texts.Contents);
    y += headingHeight * 1.6;

    painter.setFont(entry);
    const double lineHeight = QFontMetricsF(painter.font(), painter.device()).height() * 1.5;
    for (const TChapterStart& start : starts) {
        const QRectF line(area.left(), y, area.width(), lineHeight);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, start.Heading);
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(start.Page + firstTextPage));
        y += lineHeight;
    }
}

} // namespace

bool ReadChapters(const QStringList& files, QStringList& chapters, QString& error) {
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QString("cannot read %1: %2").arg(name, file.errorString());
            return false;
        }
        chapters.append(QString::fromUtf8(file.readAll()));
    }
    return true;
}

bool WriteManualPdf(const QStringList& chapters, const TManualTexts& texts,
                    const QString& outputPath, QString& error) {
    QPdfWriter writer(outputPath);
    writer.setResolution(Resolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(22, 18, 18, 14), QPageLayout::Millimeter);
    writer.setTitle(texts.Title);
    writer.setCreator("Zonari");

    QPainter painter;
    if (!painter.begin(&writer)) {
        error = QString("cannot write %1").arg(outputPath);
        return false;
    }
    const QRectF area(0, 0, writer.width(), writer.height());
    const double footer = MillimetresToDots(FooterMillimetres);

    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setDefaultFont(ManualFont(BodyPointSize));
    doc.setDocumentMargin(0);
    AppendChapters(doc, chapters);
    SpaceOut(doc);
    BreakBeforeChapters(doc);
    // Whole dots: the layout places a page's first line at a whole coordinate, and a
    // fractional page height would draw it at the foot of the page before as well.
    doc.setPageSize(QSizeF(std::floor(area.width()), std::floor(area.height() - footer)));

    // Page 1 is the title page; the chapter text follows from page 2.
    const int firstTextPage = 2;
    DrawTitlePage(painter, area, texts, ChapterStarts(doc), firstTextPage);

    const double pageHeight = doc.pageSize().height();
    const QFont footerFont = ManualFont(9);
    for (int page = 0; page < doc.pageCount(); ++page) {
        writer.newPage();
        painter.save();
        painter.translate(0, -page * pageHeight);
        // The clip stops short of the next page's top: the layout draws a line that starts
        // exactly on the clip's edge, and its text would be in this page as well.
        doc.drawContents(&painter, QRectF(0, page * pageHeight, area.width(), pageHeight - 0.5));
        painter.restore();
        painter.setFont(footerFont);
        painter.drawText(QRectF(0, area.height() - footer, area.width(), footer),
                         Qt::AlignHCenter | Qt::AlignBottom, QString::number(page + firstTextPage));
    }
    if (!painter.end()) {
        error = QString("cannot write %1").arg(outputPath);
        return false;
    }
    return true;
}
