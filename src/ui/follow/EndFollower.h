#pragma once
// TEndFollower: keeps a scroll area at the end of its growing content by the rule of
// TFollowEnd. While the view follows, it is taken to the end whenever its vertical range
// changes, also when that happens after the lines came: a horizontal scroll bar that
// appears later, a narrower or lower window, a view laid out again after a model reset.
// Any other move of the view is the user's: away from the end it stops following, and a
// note in the view's lower right corner says so and how many lines came since; back at
// the end, or by a click on the note, the view follows again.

#include "ui/follow/FollowEnd.h"

#include <QObject>
#include <QString>
#include <cstddef>

class QAbstractScrollArea;
class QToolButton;

class TEndFollower : public QObject {
    Q_OBJECT
public:
    explicit TEndFollower(QAbstractScrollArea& view);

    // The note's text, with %1 for the count of new lines, and its tool tip.
    void SetTexts(const QString& note, const QString& hint);
    // Tells that `count` lines came at the end of the content.
    void Added(std::size_t count);
    // Takes the view to the end; it follows again.
    void FollowAgain();

    bool Following() const { return FRule.Following(); }
    std::size_t Unseen() const { return FRule.Unseen(); }
    QToolButton* Note() const { return FNote; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RangeChanged();
    void ValueChanged();
    void ToEnd();
    void ShowNote();
    void PlaceNote();

    QAbstractScrollArea& FView;
    TFollowEnd FRule;
    QToolButton* FNote = nullptr;
    QString FNoteText = QStringLiteral("%1");
    // Set while the follower moves the view itself, which is not a move of the user.
    bool FMoving = false;
};
