/*
 * Draws the event lines itself on a scroll area. The vertical scroll bar counts lines and the
 * horizontal one counts pixels, and painting walks only the rows from the first visible line
 * onward. The model's row insertions reach LinesAdded, which widens the horizontal range, tells
 * the follower and repaints, while a model reset clears the measured width. A tool tip event over
 * a line the view cuts shows the whole line.
 */
#include "ui/main/EventListView.h"

#include "ui/follow/EndFollower.h"
#include "ui/main/EventListModel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

namespace {

constexpr int TextMargin = 3;

} // namespace

TEventListView::TEventListView(TEventListModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), FModel(model), FFollower(new TEndFollower(*this)) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QObject::connect(&FModel, &QAbstractItemModel::rowsInserted, this,
                     [this](const QModelIndex&, int first, int last) { LinesAdded(first, last); });
    QObject::connect(&FModel, &QAbstractItemModel::modelReset, this, [this] {
        // FWidest otherwise only grows, so a reset is the one point where it starts over.
        FWidest = 0;
        UpdateRanges();
        viewport()->update();
    });
}

int TEventListView::LineHeight() const {
    // At least 1, so the divisions in VisibleLines and CutLineAt never divide by zero.
    return std::max(1, fontMetrics().height());
}

int TEventListView::VisibleLines() const {
    return std::max(1, viewport()->height() / LineHeight());
}

int TEventListView::FirstLine() const {
    return verticalScrollBar()->value();
}

QString TEventListView::CutLineAt(const QPoint& point) const {
    if (point.y() < 0 || point.y() >= viewport()->height()) {
        return {};
    }
    const int row = FirstLine() + point.y() / LineHeight();
    if (row >= FModel.rowCount()) {
        return {};
    }
    const QString& line = FModel.Line(row);
    const int x = TextMargin - horizontalScrollBar()->value();
    // Cut when scrolled right (x below the margin) or when the end passes the right margin, e.g.
    // scroll 0 gives x 3, and a 390 px line in a 390 px viewport ends at 393, past 387.
    const bool cut = x < TextMargin ||
                     x + fontMetrics().horizontalAdvance(line) > viewport()->width() - TextMargin;
    return cut ? line : QString();
}

bool TEventListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString line = CutLineAt(help->pos());
        if (line.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // As rich text, so that a line wider than the screen wraps in its tip.
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("<p>%1</p>").arg(line.toHtmlEscaped()), viewport());
        }
        // Tool tip events are always taken here, so the base class never shows its own tip.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TEventListView::LinesAdded(int first, int last) {
    const QFontMetrics metrics = fontMetrics();
    for (int row = first; row <= last; ++row) {
        FWidest = std::max(FWidest, metrics.horizontalAdvance(FModel.Line(row)));
    }
    UpdateRanges();
    // The ranges are updated first, so the vertical maximum already counts the new lines when the
    // follower is told.
    FFollower->Added(static_cast<std::size_t>(last - first + 1));
    viewport()->update();
}

void TEventListView::UpdateRanges() {
    const int lines = FModel.rowCount();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(VisibleLines());
    vertical->setSingleStep(1);
    vertical->setRange(0, std::max(0, lines - VisibleLines()));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setPageStep(viewport()->width());
    // Measured in pixels: widest 500, margins 6, viewport 400 gives a maximum of 106.
    horizontal->setRange(0, std::max(0, FWidest + 2 * TextMargin - viewport()->width()));
}

void TEventListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateRanges();
}

void TEventListView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    painter.setPen(palette().text().color());
    const int height = LineHeight();
    const int ascent = fontMetrics().ascent();
    const int first = FirstLine();
    // One line past VisibleLines, so the partly shown line at the bottom is drawn too; the minimum
    // stops at the model's last row.
    const int last = std::min(FModel.rowCount() - 1, first + VisibleLines());
    const int x = TextMargin - horizontalScrollBar()->value();
    for (int row = first; row <= last; ++row) {
        painter.drawText(x, (row - first) * height + ascent, FModel.Line(row));
    }
}
