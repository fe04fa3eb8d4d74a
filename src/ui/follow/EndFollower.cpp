/*
 * Couples a TFollowEnd rule to a scroll area's vertical scroll bar. A range change while following
 * takes the view to the end. A value change the follower did not cause counts as a user move and
 * is reported to the rule. A tool button in the viewport corner shows the unseen count while not
 * following, and event filters on the area and its viewport keep it in place when they resize. The
 * follower is a child of the view, so it goes with it.
 */
#include "ui/follow/EndFollower.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QToolButton>

namespace {
// Room between the note and the viewport's edges.
constexpr int NoteMargin = 4;
} // namespace

TEndFollower::TEndFollower(QAbstractScrollArea& view) : QObject(&view), FView(view) {
    // A child of the scroll area, not of its viewport: scrolling moves the viewport's
    // children, and the note is to stay in its corner.
    FNote = new QToolButton(&view);
    FNote->setObjectName("FollowNote");
    FNote->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FNote->setIcon(QIcon::fromTheme("go-bottom"));
    FNote->setCursor(Qt::PointingHandCursor);
    FNote->hide();
    // Each lambda has the follower as its context object, so these connections end when the
    // follower is destroyed.
    QObject::connect(FNote, &QToolButton::clicked, this, [this] { FollowAgain(); });

    QScrollBar* bar = view.verticalScrollBar();
    QObject::connect(bar, &QScrollBar::rangeChanged, this, [this] { RangeChanged(); });
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { ValueChanged(); });
    view.installEventFilter(this);
    view.viewport()->installEventFilter(this);
}

void TEndFollower::SetTexts(const QString& note, const QString& hint) {
    FNoteText = note;
    FNote->setToolTip(hint);
    ShowNote();
}

void TEndFollower::Added(std::size_t count) {
    if (FRule.Added(count)) {
        ToEnd();
    } else if (count > 0) {
        ShowNote();
    }
}

void TEndFollower::FollowAgain() {
    // Moved(true) clears the unseen count and sets the rule to following, so the ShowNote call
    // below hides the note.
    FRule.Moved(true);
    ToEnd();
    ShowNote();
}

void TEndFollower::RangeChanged() {
    if (FRule.Following()) {
        ToEnd();
    }
}

void TEndFollower::ValueChanged() {
    // setValue in ToEnd emits valueChanged at once. Without this guard, the follower's own move
    // would be reported as the user's.
    if (FMoving) {
        return;
    }
    const QScrollBar* bar = FView.verticalScrollBar();
    // A value at or past the maximum counts as at the end. A maximum of 0, where all the content
    // fits, is therefore always at the end.
    FRule.Moved(bar->value() >= bar->maximum());
    ShowNote();
}

void TEndFollower::ToEnd() {
    QScrollBar* bar = FView.verticalScrollBar();
    FMoving = true;
    bar->setValue(bar->maximum());
    FMoving = false;
}

void TEndFollower::ShowNote() {
    if (FRule.Following()) {
        FNote->hide();
        return;
    }
    // The count replaces %1. For example, "%1 new" with 3 unseen lines gives "3 new".
    FNote->setText(FNoteText.arg(FRule.Unseen()));
    FNote->adjustSize();
    PlaceNote();
    FNote->show();
    FNote->raise();
}

void TEndFollower::PlaceNote() {
    const QRect area = FView.viewport()->geometry();
    // QRect's right() and bottom() are inclusive, hence the +1. Take a viewport at x 2 with width
    // 300: right() is 301, so a note 80 wide is placed at 301 - 80 - 4 + 1 = 218. That leaves
    // exactly 4 px up to the edge at 302.
    FNote->move(area.right() - FNote->width() - NoteMargin + 1,
                area.bottom() - FNote->height() - NoteMargin + 1);
}

bool TEndFollower::eventFilter(QObject* watched, QEvent* event) {
    // A hidden note is not moved here, because ShowNote places it whenever it shows it.
    if (event->type() == QEvent::Resize && !FNote->isHidden() &&
        (watched == &FView || watched == FView.viewport())) {
        PlaceNote();
    }
    return QObject::eventFilter(watched, event);
}
