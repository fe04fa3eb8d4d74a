/*
 * Starts main-window readings through TLoopRows and a single-shot period timer. ReadRow starts an
 * element's update and records it in FPending. EndReading, called by the update listener, removes
 * it; once FPending is empty, ReadingsEnded either restarts the timer (periodic on) or re-enables
 * the read button. TimerStep stops the timer before reading every checked row, so a period is
 * counted from the last answer. FUpdateCount is refreshed from FPending's size, and ForgetReadings
 * clears both when the table empties.
 */
#include "ui/main/ReadingCycle.h"

#include <algorithm>

// The timer gets the 1000 ms default at once, before any period is set.
TReadingCycle::TReadingCycle(TLoopRows& rows, IPeriodTimer& timer) : FRows(rows), FTimer(timer) {
    FTimer.SetInterval(FIntervalMs);
}

int TReadingCycle::ClampPeriod(int seconds) {
    return std::clamp(seconds, MinPeriod, MaxPeriod);
}

void TReadingCycle::SetRefreshEnabled(bool enabled) {
    FRefreshEnabled = enabled;
    if (ControlsChanged) {
        ControlsChanged();
    }
}

void TReadingCycle::ReadRow(std::size_t loop, bool full) {
    ILoopElement& element = FRows.Element(loop);
    if (!element.IsUpdate()) {
        // Entered before the call: an end reported from inside update is then matched.
        const bool known = FPending.insert(&element).second;
        // A full reading is asked when the caller wants one or the element's type is still
        // unknown. A false result means no reading began, so the entry just made is dropped again.
        if (element.update(full || !element.IsGoodType())) {
            // known is false when the element was already pending, and then the count is left
            // alone. A missing entry means EndReading ran inside update and has already counted
            // it.
            if (known && FPending.count(&element) != 0) {
                FUpdateCount = static_cast<int>(FPending.size());
            }
        } else {
            FPending.erase(&element);
        }
    }
    if (!element.IsGoodType()) {
        FRows.InitRow(loop); // an element of unknown type has no parameter rows
    } else {
        // The values stay until the answers come; what changes now is the status icon.
        FRows.RepaintStatus(loop);
    }
}

std::size_t TReadingCycle::ReadAllChecked(bool full) {
    const int before = FUpdateCount;
    for (std::size_t position = 0; position < FRows.LoopCount(); ++position) {
        const std::size_t loop = FRows.LoopAt(position);
        if (FRows.Checked(loop)) {
            ReadRow(loop, full);
        }
    }
    // The growth of FUpdateCount, e.g. 2 before and 5 after gives 3. Ends arriving during the loop
    // can lower it, hence the floor at 0.
    return static_cast<std::size_t>(std::max(0, FUpdateCount - before));
}

void TReadingCycle::Refresh() {
    SetRefreshEnabled(false);
    ReadAllChecked(FullReading());
    // When nothing started, or every reading ended inside update, no later EndReading re-enables
    // the button, so it is done here.
    if (FUpdateCount == 0) {
        SetRefreshEnabled(true);
    }
}

void TReadingCycle::IconClick(std::size_t loop) {
    ReadRow(loop, FullReading());
}

void TReadingCycle::UpdateSelected(
    const std::vector<std::pair<std::size_t, std::size_t>>& selection) {
    for (const auto& [loop, child] : selection) {
        if (loop >= FRows.LoopCount()) {
            continue; // the table changed while messages ran
        }
        // A loop row (child npos) is read when checked, a parameter row when its loop is expanded.
        // Both are always light readings, whatever FullReading says.
        if (child == TLoopRows::npos ? FRows.Checked(loop) : FRows.Expanded(loop)) {
            ReadRow(loop, false);
        }
        // Pending messages may run EndReading or change the table between rows, which is why each
        // index is checked against LoopCount first.
        if (ProcessMessages) {
            ProcessMessages();
        }
    }
}

void TReadingCycle::EndReading(const ILoopElement* element) {
    const std::size_t loop = FRows.IndexOf(element);
    if (loop == TLoopRows::npos) {
        return;
    }
    // The row is rebuilt even for an end this cycle did not start.
    FRows.InitRow(loop);
    if (FPending.erase(element) == 0) {
        return; // not a reading of ours: nothing to count
    }
    FUpdateCount = static_cast<int>(FPending.size());
    if (FUpdateCount <= 0) {
        ReadingsEnded();
    }
}

void TReadingCycle::ReadingsEnded() {
    FUpdateCount = 0;
    if (FEnableAutoRequest) {
        FTimer.Start();
    } else {
        SetRefreshEnabled(true);
    }
}

void TReadingCycle::SwitchPeriodic(bool on, int milliseconds) {
    if (on) {
        FEnableAutoRequest = true;
        FPeriodLatched = true;
        SetRefreshEnabled(false);
        FIntervalMs = milliseconds;
        FTimer.SetInterval(milliseconds);
        // With readings outstanding, the first cycle waits: ReadingsEnded starts the timer when
        // the last one ends.
        if (FUpdateCount <= 0) {
            TimerStep();
        }
        return;
    }
    FEnableAutoRequest = false;
    // While readings are outstanding, the button is left to ReadingsEnded, which re-enables it
    // because auto request is now off.
    if (FUpdateCount <= 0) {
        FTimer.Stop();
        SetRefreshEnabled(true);
    }
    FPeriodLatched = false;
    if (ControlsChanged) {
        ControlsChanged();
    }
}

void TReadingCycle::TimerStep() {
    FTimer.Stop();
    if (FEnableAutoRequest) {
        if (ReadAllChecked(FullReading()) == 0 && FUpdateCount <= 0) {
            // No reading started (nothing checked, or all still being read by others):
            // poll again one period later instead of stopping with the toggle down.
            FTimer.Start();
        }
    } else if (FUpdateCount <= 0) {
        SetRefreshEnabled(true);
    }
}

void TReadingCycle::SetPeriodSeconds(int seconds) {
    // For example, 0 s gives 1000 ms and 500 s gives 360000 ms. SwitchPeriodic's milliseconds are
    // not clamped.
    FIntervalMs = ClampPeriod(seconds) * 1000;
    FTimer.SetInterval(FIntervalMs);
}

void TReadingCycle::EnableControls(bool enabled) {
    if (FEnableAutoRequest) {
        FEnableAutoRequest = false;
        if (FUpdateCount <= 0) {
            FTimer.Stop();
        }
    }
    FPeriodLatched = false;
    SetRefreshEnabled(enabled);
}

void TReadingCycle::ForgetReadings() {
    // Later EndReading calls find no entry and only rebuild their row.
    FPending.clear();
    FUpdateCount = 0;
}
