#pragma once
// TEventListView: the event lines under the loop table. It draws only the lines in sight
// and keeps no layout of its own, so a new line costs the same with a hundred thousand
// lines above it as with none. It follows new lines (TEndFollower) until the user scrolls
// away from the end; a line wider than the view shows whole in its tool tip.

#include <QAbstractScrollArea>

class TEndFollower;
class TEventListModel;

class TEventListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TEventListView(TEventListModel& model, QWidget* parent = nullptr);

    // Lines that fit in the view.
    int VisibleLines() const;
    // The first line in sight.
    int FirstLine() const;
    // The line at `point` of the viewport when the view cuts it, else empty: the tool tip.
    QString CutLineAt(const QPoint& point) const;
    TEndFollower& Follower() const { return *FFollower; }

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LinesAdded(int first, int last);
    void UpdateRanges();
    int LineHeight() const;

    TEventListModel& FModel;
    TEndFollower* FFollower = nullptr;
    int FWidest = 0;
};
