/*
 * Implements ILoopElement with counters and flags the test sets directly: update records each call
 * and starts a reading unless one is already running or FAccepts is false, and Finish ends it.
 */
#pragma once
// A loop element for the table tests: rows, type and reading state set by the test; a
// reading is started by update and ended by the test.

#include "ui/main/LoopElement.h"

#include <string>
#include <vector>

class TFakeLoopElement : public ILoopElement {
public:
    TFakeLoopElement(int key, std::size_t baseRows, std::size_t extendedRows = 0)
        : FKey(key), FBase(baseRows), FExtended(extendedRows) {}

    std::string Title() const override { return "[/0/1/" + std::to_string(FKey) + "] loop"; }
    bool IsGoodType() const override { return FGoodType; }
    bool IsUpdate() const override { return FUpdating; }
    // Extended rows count only while extend is on: with 3 base and 2 extended rows, Count is 3,
    // then 5 after Setextend(true).
    std::size_t Count() const override { return FBase + (FExtend ? FExtended : 0); }
    bool IsExtendable() const override { return FExtended > 0; }
    bool extend() const override { return FExtend; }
    void Setextend(bool value) override { FExtend = value; }
    bool update(bool full) override {
        // Counted and recorded even when refused, so a test sees every attempt.
        ++FUpdates;
        FLastFull = full;
        if (FUpdating || !FAccepts) {
            return false;
        }
        FUpdating = true;
        return true;
    }
    std::string GetDescription(std::size_t row) const override {
        return "name" + std::to_string(row);
    }
    std::string GetValue(std::size_t row) const override { return "value" + std::to_string(row); }
    TColor GetColor(std::size_t row) const override { return static_cast<TColor>(0x10 + row); }
    int compare(const ILoopElement& other) const override {
        // Orders by FKey alone, reading it from the other element as a TFakeLoopElement.
        const int o = static_cast<const TFakeLoopElement&>(other).FKey;
        return FKey < o ? -1 : (FKey > o ? 1 : 0);
    }

    // The reading ends: the type becomes known.
    void Finish() {
        FUpdating = false;
        FGoodType = true;
    }

    int FKey;
    std::size_t FBase;
    std::size_t FExtended;
    bool FExtend = false;
    // Starts true; a test sets it false to model a loop whose type stays unknown until Finish.
    bool FGoodType = true;
    bool FUpdating = false;
    bool FAccepts = true;
    int FUpdates = 0;
    bool FLastFull = false;
};
