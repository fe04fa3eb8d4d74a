#pragma once
// TEventListView: the event lines under the loop table. It draws only the lines in sight
// and keeps no layout of its own, so a new line costs the same with a hundred thousand
// lines above it as with none; while the end is in sight the view follows new lines.

#include <QAbstractScrollArea>

class TEventListModel;

class TEventListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TEventListView(TEventListModel& model, QWidget* parent = nullptr);

    // Lines that fit in the view.
    int VisibleLines() const;
    // The first line in sight.
    int FirstLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LinesAdded(int first, int last);
    void UpdateRanges();
    int LineHeight() const;

    TEventListModel& FModel;
    int FWidest = 0;
};
