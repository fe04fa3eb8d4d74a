/*
 * Rectangle arithmetic for placing windows: rounding scaled positions, centring by rule over the
 * screen, desktop, main or owner window, choosing the screen that holds a window, and clamping a
 * window into a work area.
 */
#include "ui/layout/WindowPlacement.h"

#include <cmath>

int RoundHalfEven(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5) {
        return static_cast<int>(lower) + 1;
    }
    if (fraction < 0.5) {
        return static_cast<int>(lower);
    }
    // Exact halves go to the even neighbour: -0.5 has floor -1, which is odd, so it rounds to 0.
    const auto even = static_cast<long long>(lower);
    return static_cast<int>(even % 2 == 0 ? even : even + 1);
}

TLayoutRect CenterIn(const TLayoutRect& area, int width, int height) {
    return {area.Left + (area.Width - width) / 2, area.Top + (area.Height - height) / 2, width,
            height};
}

TLayoutRect PlaceByRule(int rule, const TLayoutRect& bounds, const TScreenInfo& screens) {
    switch (rule) {
    case WP_ScreenCenter:
        return CenterIn(screens.WorkArea, bounds.Width, bounds.Height);
    case WP_DesktopCenter:
        return CenterIn(screens.Desktop, bounds.Width, bounds.Height);
    case WP_MainFormCenter:
        return screens.MainWindow ? CenterIn(*screens.MainWindow, bounds.Width, bounds.Height)
                                  : bounds;
    case WP_OwnerFormCenter:
        return screens.Owner ? CenterIn(*screens.Owner, bounds.Width, bounds.Height) : bounds;
    default:
        return bounds;
    }
}

// The result refers into screens, so screens must outlive its use.
const TLayoutRect& WorkAreaFor(const TLayoutRect& bounds, const TScreenInfo& screens) {
    const int x = bounds.Left + bounds.Width / 2;
    const int y = bounds.Top + bounds.Height / 2;
    for (const TLayoutRect& area : screens.WorkAreas) {
        if (area.Contains(x, y)) {
            return area;
        }
    }
    return screens.WorkArea;
}

namespace {

// One direction of KeepOnWorkArea.
void KeepWithin(int& pos, int& size, bool sizeable, int areaPos, int areaSize) {
    // The steps run in order. With area 0 and size 1000, a window at 1200 with width 300 starts
    // past the end and goes to 700. One at 900 overhangs and also goes to 700. A sizeable one of
    // width 1200 goes to 0 and becomes 1000 wide.
    const int areaEnd = areaPos + areaSize;
    if (pos >= areaEnd) {
        pos = areaEnd - size;
    }
    if (pos < areaPos) {
        pos = areaPos;
    }
    if (size < areaSize && pos + size > areaEnd) {
        pos = areaEnd - size;
    }
    if (size >= areaSize) {
        pos = areaPos;
        if (sizeable) {
            size = areaSize;
        }
    }
}

} // namespace

TLayoutRect KeepOnWorkArea(TLayoutRect bounds, bool sizeable, const TLayoutRect& workArea) {
    KeepWithin(bounds.Left, bounds.Width, sizeable, workArea.Left, workArea.Width);
    KeepWithin(bounds.Top, bounds.Height, sizeable, workArea.Top, workArea.Height);
    return bounds;
}
