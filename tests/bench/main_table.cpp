// The main window's loop table with 500 elements of ten rows each (5 000 rows) on the
// offscreen platform. It prints what one reading cycle costs the table (every checked row
// read and its end reported, with the model's change signals handled by the view), the
// time of a full repaint of the table, a cycle with the repaint it causes, and the cost of
// appending to an event list of 100 000 lines.
//
// Usage: bench_main_table [elements = 500] [cycles = 50]

#include "support/FakeLoopElement.h"
#include "ui/main/EventListModel.h"
#include "ui/main/EventListView.h"
#include "ui/main/LoopTableModel.h"
#include "ui/main/LoopTableView.h"
#include "ui/main/ReadingCycle.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

class TIdleTimer : public IPeriodTimer {
public:
    void SetInterval(int) override {}
    void Start() override {}
    void Stop() override {}
    bool IsActive() const override { return false; }
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int elementCount = argc > 1 ? std::atoi(argv[1]) : 500;
    const int cycles = argc > 2 ? std::atoi(argv[2]) : 50;
    QApplication app(argc, argv);

    std::vector<std::unique_ptr<TFakeLoopElement>> elements;
    std::vector<ILoopElement*> list;
    for (int i = 0; i < elementCount; ++i) {
        elements.push_back(std::make_unique<TFakeLoopElement>(i, 10));
        list.push_back(elements.back().get());
    }
    TLoopRows rows;
    TIdleTimer timer;
    TReadingCycle cycle(rows, timer);
    TLoopTableModel model(rows);
    TLoopTableView view;
    view.setModel(&model);
    view.resize(760, 400);
    view.show();
    rows.SetElements(list);
    view.expandAll();
    cycle.EnableControls(true);
    app.processEvents();

    // One cycle: every row read, then every end reported (the values "change").
    auto runCycle = [&] {
        cycle.Refresh();
        for (auto& element : elements) {
            element->Finish();
            cycle.EndReading(element.get());
        }
    };
    runCycle(); // warm-up
    auto start = TClock::now();
    for (int i = 0; i < cycles; ++i) {
        runCycle();
    }
    const double perCycle = Ms(TClock::now() - start) / cycles;

    start = TClock::now();
    for (int i = 0; i < cycles; ++i) {
        view.viewport()->repaint();
    }
    const double repaint = Ms(TClock::now() - start) / cycles;

    start = TClock::now();
    for (int i = 0; i < cycles; ++i) {
        runCycle();
        app.processEvents(); // the repaint the cycle's signals asked for
    }
    const double cycleAndPaint = Ms(TClock::now() - start) / cycles;

    // Emptying the table (a new selection, or closing the window) lets go of the rows the
    // view keeps open.
    start = TClock::now();
    rows.Clear();
    const double clear = Ms(TClock::now() - start);

    TEventListModel events;
    TEventListView eventList(events);
    eventList.resize(760, 97);
    eventList.show();
    const int lines = 100000;
    std::vector<double> slices;
    start = TClock::now();
    auto slice = start;
    for (int i = 0; i < lines; ++i) {
        events.Append(QString("[/0/1/%1] 13.12.2026 10:00:00: event %2").arg(i % 127).arg(i));
        if (i % 100 == 0) {
            app.processEvents(); // events arrive over time: the list is painted between them
        }
        if ((i + 1) % 10000 == 0) {
            const auto now = TClock::now();
            slices.push_back(Ms(now - slice) * 1000 / 10000);
            slice = now;
        }
    }
    app.processEvents();
    const double total = Ms(TClock::now() - start);

    std::printf("loop table: %d elements, %zu rows shown\n", elementCount,
                static_cast<std::size_t>(elementCount) * 10);
    std::printf("model per reading cycle:        %8.3f ms\n", perCycle);
    std::printf("full repaint of the table:      %8.3f ms\n", repaint);
    std::printf("cycle with the repaint it asks: %8.3f ms\n", cycleAndPaint);
    std::printf("emptying the table:             %8.3f ms\n", clear);
    std::printf(
        "event list: %d lines in %.1f ms; per line, first and last 10 000: %.2f us, %.2f us\n",
        lines, total, slices.front(), slices.back());
    return 0;
}
