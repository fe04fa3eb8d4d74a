/*
 * Keeps the loop table's rows and their sort order as plain data and tells an optional view about
 * each change before and after it is made. FRows holds rows by loop index, FOrder and FPosition
 * are inverse maps between position and loop index, and FIndex finds an element's loop index. Bulk
 * changes run under TSortSuppression, so the sort is applied once when the guard ends, while a
 * single user check sorts at once through ApplySort.
 */
#include "ui/main/LoopRows.h"

#include <algorithm>
#include <numeric>

void TLoopRows::SetElements(std::vector<ILoopElement*> elements) {
    // The guard's destructor sorts on return, after the view has already been told about the
    // reset.
    TSortSuppression suppress(*this);
    if (FView != nullptr) {
        FView->RowsAboutToReset();
    }
    FRows.clear();
    FIndex.clear();
    FRows.reserve(elements.size());
    for (ILoopElement* element : elements) {
        TRow row;
        row.Element = element;
        FIndex.emplace(element, FRows.size());
        FRows.push_back(row);
    }
    FOrder.resize(FRows.size());
    std::iota(FOrder.begin(), FOrder.end(), 0);
    // Order and position start as the identity; the guard's sort then rearranges them by the sort
    // state.
    FPosition = FOrder;
    for (std::size_t loop = 0; loop < FRows.size(); ++loop) {
        // Rows start checked, so the rule depends only on the element, e.g. a known-type element
        // with Count 4 that is not being read gets 3 parameter rows and starts expanded.
        FRows[loop].Children = RuleChildren(loop);
        FRows[loop].Expanded = FRows[loop].Children > 0;
    }
    if (FView != nullptr) {
        FView->RowsReset();
    }
}

// No sort is needed, since every order vector is left empty.
void TLoopRows::Clear() {
    if (FView != nullptr) {
        FView->RowsAboutToReset();
    }
    FRows.clear();
    FIndex.clear();
    FOrder.clear();
    FPosition.clear();
    if (FView != nullptr) {
        FView->RowsReset();
    }
}

std::size_t TLoopRows::IndexOf(const ILoopElement* element) const {
    const auto found = FIndex.find(element);
    return found == FIndex.end() ? npos : found->second;
}

std::string TLoopRows::Text(std::size_t loop, std::size_t child, int column) const {
    const TRow& row = FRows[loop];
    const ILoopElement& element = *row.Element;
    // A loop row shows element row 0 in columns 1 and 2, and only while it is checked and the
    // element is not empty; a parameter row has an empty column 0.
    if (child == npos) {
        if (column == 0) {
            return element.Title();
        }
        if (!row.Checked || element.Count() == 0) {
            return {};
        }
    } else if (column == 0) {
        return {};
    }
    const std::size_t index = ElementRow(child);
    if (index >= element.Count()) {
        return {}; // the element shrank (a reading under way); the row is about to go
    }
    // Column 1 is the description, and any other column is the value.
    return column == 1 ? element.GetDescription(index) : element.GetValue(index);
}

TLoopRows::EStatusIcon TLoopRows::StatusIcon(std::size_t loop) const {
    const TRow& row = FRows[loop];
    if (!row.Checked) {
        return SI_None;
    }
    return row.Element->IsUpdate() || !row.Element->IsGoodType() ? SI_Busy : SI_Ready;
}

bool TLoopRows::HasExtendButton(std::size_t loop) const {
    return FRows[loop].Checked && FRows[loop].Element->IsExtendable();
}

std::size_t TLoopRows::RuleChildren(std::size_t loop) const {
    const TRow& row = FRows[loop];
    const ILoopElement& element = *row.Element;
    if (!row.Checked || !element.IsGoodType() || element.IsUpdate() || element.Count() < 1) {
        return 0;
    }
    // Count - 1 because the loop row itself shows row 0; Count 0 returns earlier, so the
    // subtraction never wraps.
    return element.Count() - 1;
}

void TLoopRows::SetChildren(std::size_t loop, std::size_t children, bool checked) {
    TRow& row = FRows[loop];
    // Only the visible count (zero while unchecked) is reported, and only when it changes, e.g.
    // unchecking a row with 3 children tells the view 3 to 0.
    const std::size_t before = VisibleChildren(loop);
    const std::size_t after = checked ? children : 0;
    const std::size_t position = FPosition[loop];
    if (before != after && FView != nullptr) {
        FView->ChildrenAboutToChange(position, before, after);
    }
    row.Children = children;
    row.Checked = checked;
    if (before != after && FView != nullptr) {
        FView->ChildrenChanged(position, before, after);
    }
}

void TLoopRows::SetChecked(std::size_t loop, bool checked) {
    SetChildren(loop, FRows[loop].Children, checked);
    // Expansion follows the element's Count, not the stored child count.
    FRows[loop].Expanded = checked && FRows[loop].Element->Count() > 1;
    Repaint(loop);
}

void TLoopRows::UserCheck(std::size_t loop, bool checked) {
    // SetChecked keeps the stored child count; the step below recomputes it by the rule.
    SetChecked(loop, checked);
    const ILoopElement& element = *FRows[loop].Element;
    if (checked && (RuleChildren(loop) > 0 || !element.IsGoodType())) {
        // A row of unknown type shows no parameter rows until its reading ends; one being
        // read keeps what it had.
        SetChildren(loop, RuleChildren(loop), true);
        FRows[loop].Expanded = element.Count() > 1;
        Repaint(loop);
    }
    // Sorted last, because under a sort state a changed check moves the row.
    ApplySort();
}

void TLoopRows::CheckAll(bool checked) {
    TSortSuppression suppress(*this);
    for (std::size_t loop = 0; loop < FRows.size(); ++loop) {
        SetChecked(loop, checked);
    }
}

void TLoopRows::InvertChecks() {
    TSortSuppression suppress(*this);
    for (std::size_t loop = 0; loop < FRows.size(); ++loop) {
        SetChecked(loop, !FRows[loop].Checked);
    }
}

void TLoopRows::CheckLoops(const std::vector<std::size_t>& loops, bool checked) {
    TSortSuppression suppress(*this);
    for (std::size_t loop : loops) {
        SetChecked(loop, checked);
    }
}

void TLoopRows::ToggleSelected(const std::vector<std::size_t>& loops) {
    if (loops.empty()) {
        return;
    }
    // The earliest position decides, not the lowest loop index: loops 5 and 2 at positions 0 and 3
    // both get the inverse of loop 5's check.
    const std::size_t first =
        *std::min_element(loops.begin(), loops.end(), [this](std::size_t a, std::size_t b) {
            return FPosition[a] < FPosition[b];
        });
    CheckLoops(loops, !FRows[first].Checked);
}

void TLoopRows::InitRow(std::size_t loop) {
    const std::size_t children = RuleChildren(loop);
    SetChildren(loop, children, FRows[loop].Checked);
    if (children > 0) {
        FRows[loop].Expanded = true;
    }
    Repaint(loop);
}

bool TLoopRows::RefuseCollapse(std::size_t loop) {
    if (!HasExtendButton(loop)) {
        return false;
    }
    ToggleExtend(loop);
    return true;
}

void TLoopRows::ToggleExtend(std::size_t loop) {
    ILoopElement& element = *FRows[loop].Element;
    // The element changes its row set first, and its new Count then sizes the parameter rows.
    element.Setextend(!element.extend());
    const std::size_t count = element.Count();
    SetChildren(loop, count > 0 ? count - 1 : 0, FRows[loop].Checked);
    FRows[loop].Expanded = true;
    Repaint(loop);
}

void TLoopRows::ExtendAll(bool extend) {
    for (std::size_t loop = 0; loop < FRows.size(); ++loop) {
        // Only rows whose state differs are toggled, so each row flips at most once.
        if (HasExtendButton(loop) && FRows[loop].Element->extend() != extend) {
            ToggleExtend(loop);
        }
    }
}

void TLoopRows::AdvanceSort() {
    FSortState = NextSortState(FSortState);
    ApplySort();
}

int TLoopRows::CompareLoops(std::size_t a, std::size_t b) const {
    const TRow& x = FRows[a];
    const TRow& y = FRows[b];
    // Under any sort state except SS_None, checked rows come first; ties fall to the elements' own
    // order. Under SS_Desc, ApplySort reverses the result, which puts unchecked rows first.
    if (FSortState != SS_None && x.Checked != y.Checked) {
        return x.Checked ? -1 : 1;
    }
    return x.Element->compare(*y.Element);
}

void TLoopRows::ApplySort() {
    if (FTemporayDisableSort || FRows.empty()) {
        return;
    }
    // A stable sort of a copy of the current order keeps equal rows in place; if nothing moved,
    // the view hears nothing.
    std::vector<std::size_t> order = FOrder;
    const bool descending = FSortState == SS_Desc;
    std::stable_sort(order.begin(), order.end(), [this, descending](std::size_t a, std::size_t b) {
        const int c = CompareLoops(a, b);
        return descending ? c > 0 : c < 0;
    });
    if (order == FOrder) {
        return;
    }
    if (FView != nullptr) {
        FView->OrderAboutToChange();
    }
    FOrder = std::move(order);
    // Rebuilds the inverse map so PositionOf matches LoopAt again.
    for (std::size_t position = 0; position < FOrder.size(); ++position) {
        FPosition[FOrder[position]] = position;
    }
    if (FView != nullptr) {
        FView->OrderChanged();
    }
}

void TLoopRows::Repaint(std::size_t loop) {
    if (FView != nullptr) {
        FView->RowChanged(FPosition[loop]);
    }
}

void TLoopRows::RepaintAll() {
    for (std::size_t loop = 0; loop < FRows.size(); ++loop) {
        Repaint(loop);
    }
}

void TLoopRows::RepaintStatus(std::size_t loop) {
    if (FView != nullptr) {
        FView->StatusChanged(FPosition[loop]);
    }
}
