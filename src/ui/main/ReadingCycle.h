#pragma once
// TReadingCycle: the readings the main window starts and their end, once ("Считать", the
// status icon, "update selected") or periodically. FUpdateCount counts the readings this
// window started and has not yet seen end; the read button stays disabled while any is
// outstanding, and with periodic reading on the period timer is started when the last one
// ends, so that a cycle begins one full period after the previous cycle's last answer.

#include "ui/main/LoopRows.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

// The period timer: single-shot use, restarted by the cycle.
class IPeriodTimer {
public:
    virtual ~IPeriodTimer() = default;
    virtual void SetInterval(int milliseconds) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

class TReadingCycle {
public:
    static constexpr int MinPeriod = 1;   // seconds
    static constexpr int MaxPeriod = 360; // seconds

    TReadingCycle(TLoopRows& rows, IPeriodTimer& timer);

    // The check state of "Обновлять тип устройств": full readings (the type read again).
    std::function<bool()> FullReading = [] { return false; };
    // Told whenever the read button's enabled state or the toggle's latch may have changed.
    std::function<void()> ControlsChanged;
    // Runs pending window messages between the rows of "update selected".
    std::function<void()> ProcessMessages;

    // Step 1: reads one loop row unless its element is being read.
    void ReadRow(std::size_t loop, bool full);
    // Reads every checked loop row in row order; the number of readings started.
    std::size_t ReadAllChecked(bool full);
    // "Считать".
    void Refresh();
    // The status icon of a loop row was clicked.
    void IconClick(std::size_t loop);
    // "Обновить выделенные": the selected rows as (loop index, parameter row or npos), in
    // selection order.
    void UpdateSelected(const std::vector<std::pair<std::size_t, std::size_t>>& selection);
    // The update listener: an element's reading ended.
    void EndReading(const ILoopElement* element);

    // The toggle button: periodic reading on or off with the period in milliseconds.
    void SwitchPeriodic(bool on, int milliseconds);
    // The timer fired.
    void TimerStep();
    // `period` changed: the interval follows at once.
    void SetPeriodSeconds(int seconds);
    // Enabling by a new selection (or its absence): the toggle released, the read button
    // enabled exactly when there are rows.
    void EnableControls(bool enabled);
    // The table is emptied: readings under way are no longer waited for (their ends
    // could never be matched, and the read button would stay disabled for good).
    void ForgetReadings();

    int UpdateCount() const { return FUpdateCount; }
    bool EnableAutoRequest() const { return FEnableAutoRequest; }
    bool RefreshEnabled() const { return FRefreshEnabled; }
    bool PeriodLatched() const { return FPeriodLatched; }
    int IntervalMs() const { return FIntervalMs; }

    // Clamps a typed period to 1..360.
    static int ClampPeriod(int seconds);

private:
    void SetRefreshEnabled(bool enabled);
    void ReadingsEnded();

    TLoopRows& FRows;
    IPeriodTimer& FTimer;
    int FUpdateCount = 0;
    bool FEnableAutoRequest = false;
    bool FRefreshEnabled = false;
    bool FPeriodLatched = false;
    int FIntervalMs = 1000;
    // The elements whose reading this window started; an end reported for any other
    // element (a lost one reports its end without a reading) is not counted.
    std::set<const ILoopElement*> FPending;
};
