#pragma once
// TLoopRows: the rows of the main window's loop table, without a widget. One loop row per
// selected element, checked at first; a checked loop row of an element of known type that
// is not being read shows Count - 1 parameter rows under it (the loop row itself shows the
// element's row 0). Rows are addressed by their element's index in the selection ("loop
// index", fixed) or by their place in the current sort order ("position").
//
// A view follows the changes through ILoopRowsView: every change names the loop rows it
// touched, so a view repaints only those.

#include "ui/main/LoopElement.h"
#include "ui/main/SortState.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class ILoopRowsView {
public:
    virtual ~ILoopRowsView() = default;
    virtual void RowsAboutToReset() {}
    virtual void RowsReset() {}
    // The number of parameter rows shown under the loop row at `position` goes from
    // `before` to `after`; the About call comes first, the other after the change.
    virtual void ChildrenAboutToChange(std::size_t /*position*/, std::size_t /*before*/,
                                       std::size_t /*after*/) {}
    virtual void ChildrenChanged(std::size_t /*position*/, std::size_t /*before*/,
                                 std::size_t /*after*/) {}
    // The loop row and its parameter rows are to be repainted.
    virtual void RowChanged(std::size_t /*position*/) {}
    // Only the loop row's status icon changed (a reading started).
    virtual void StatusChanged(std::size_t /*position*/) {}
    virtual void OrderAboutToChange() {}
    virtual void OrderChanged() {}
};

class TLoopRows {
public:
    TLoopRows() = default;
    TLoopRows(const TLoopRows&) = delete;
    TLoopRows& operator=(const TLoopRows&) = delete;

    void SetView(ILoopRowsView* view) { FView = view; }

    // A new selection: every row checked, parameter rows by the rule, then sorted.
    void SetElements(std::vector<ILoopElement*> elements);
    // Empties the table (the elements may be released afterwards).
    void Clear();

    std::size_t LoopCount() const { return FRows.size(); }
    bool Empty() const { return FRows.empty(); }
    ILoopElement& Element(std::size_t loop) const { return *FRows[loop].Element; }
    // Loop index of the element, or npos.
    std::size_t IndexOf(const ILoopElement* element) const;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::size_t LoopAt(std::size_t position) const { return FOrder[position]; }
    std::size_t PositionOf(std::size_t loop) const { return FPosition[loop]; }

    bool Checked(std::size_t loop) const { return FRows[loop].Checked; }
    bool Expanded(std::size_t loop) const { return FRows[loop].Expanded; }
    // Parameter rows the loop row holds; shown only while it is checked.
    std::size_t ChildCount(std::size_t loop) const { return FRows[loop].Children; }
    std::size_t VisibleChildren(std::size_t loop) const {
        return FRows[loop].Checked ? FRows[loop].Children : 0;
    }

    // Cell texts: column 0..2 of the loop row (child npos) or of its parameter row `child`.
    std::string Text(std::size_t loop, std::size_t child, int column) const;
    // The element row a table row shows: 0 for the loop row, child + 1 for a parameter row.
    static std::size_t ElementRow(std::size_t child) { return child == npos ? 0 : child + 1; }
    // Status icon of a loop row: none for an unchecked row, "busy" while read or of unknown
    // type, else "ready".
    enum EStatusIcon { SI_None, SI_Ready, SI_Busy };
    EStatusIcon StatusIcon(std::size_t loop) const;
    // The expand button of a loop row: shown while checked and extendable.
    bool HasExtendButton(std::size_t loop) const;

    // Sets the check of one loop row: checked rows with more than one element row are
    // expanded, unchecked ones collapsed. No sort.
    void SetChecked(std::size_t loop, bool checked);
    // The user ticks or unticks the box: the check, then the parameter rows by the rule,
    // then the sort.
    void UserCheck(std::size_t loop, bool checked);
    void CheckAll(bool checked);
    void InvertChecks();
    // The loop rows among `loops` set to `checked`.
    void CheckLoops(const std::vector<std::size_t>& loops, bool checked);
    // Space: C := not (first selected loop row in row order is checked), given to all of
    // them; nothing when the list is empty. `loops` are loop indexes in any order.
    void ToggleSelected(const std::vector<std::size_t>& loops);

    // Gives the loop row its parameter rows by the rule (Count - 1 when checked, of known
    // type, not being read and with at least one row; else none) and repaints it.
    void InitRow(std::size_t loop);
    // Collapsing a checked, extendable loop row toggles the element's extended row set
    // instead: true when the collapse was taken over this way (the row stays open).
    bool RefuseCollapse(std::size_t loop);
    // Toggles the extended rows of the loop row and resizes its parameter rows.
    void ToggleExtend(std::size_t loop);
    // "Expand all" / "collapse all": every checked, extendable row brought to `extend`.
    void ExtendAll(bool extend);
    // A loop row expands only while checked.
    bool CanExpand(std::size_t loop) const { return FRows[loop].Checked; }
    void SetExpanded(std::size_t loop, bool expanded) { FRows[loop].Expanded = expanded; }

    // Sorting: a click on the header of column 0 advances the state and sorts.
    TSortState SortState() const { return FSortState; }
    void SetSortState(TSortState state) { FSortState = state; }
    void AdvanceSort();
    // Sorts the loop rows unless suppressed (parameter rows stay under their loop row).
    void ApplySort();
    bool SortSuppressed() const { return FTemporayDisableSort; }
    void SuppressSort(bool on) { FTemporayDisableSort = on; }
    // The comparison of two loop rows under a sort state.
    int CompareLoops(std::size_t a, std::size_t b) const;

    // Odd loop rows (0-based, in the current order) are shaded, with their parameter rows.
    bool Shaded(std::size_t loop) const { return FPosition[loop] % 2 == 1; }

    // The loop row and its parameter rows are repainted.
    void Repaint(std::size_t loop);
    // Every loop row and its parameter rows are repainted (their texts changed language).
    void RepaintAll();
    // Only the status icon of the loop row is repainted.
    void RepaintStatus(std::size_t loop);

private:
    struct TRow {
        ILoopElement* Element = nullptr;
        bool Checked = true;
        bool Expanded = false;
        std::size_t Children = 0;
    };
    void SetChildren(std::size_t loop, std::size_t children, bool checked);
    std::size_t RuleChildren(std::size_t loop) const;

    std::vector<TRow> FRows;
    std::vector<std::size_t> FOrder;                             // position -> loop index
    std::vector<std::size_t> FPosition;                          // loop index -> position
    std::unordered_map<const ILoopElement*, std::size_t> FIndex; // element -> loop index
    TSortState FSortState = SS_None;
    bool FTemporayDisableSort = false;
    ILoopRowsView* FView = nullptr;
};

// Holds the sort back for a bulk change and sorts once at its end.
class TSortSuppression {
public:
    explicit TSortSuppression(TLoopRows& rows) : FRows(rows), FWas(rows.SortSuppressed()) {
        rows.SuppressSort(true);
    }
    ~TSortSuppression() {
        FRows.SuppressSort(FWas);
        FRows.ApplySort();
    }
    TSortSuppression(const TSortSuppression&) = delete;
    TSortSuppression& operator=(const TSortSuppression&) = delete;

private:
    TLoopRows& FRows;
    bool FWas;
};
