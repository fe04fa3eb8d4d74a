#pragma once
// The layout of one window as plain values: bounds, show state, the panes of its splitters
// and the column widths of its tables. The Qt adapter captures it from a window and applies
// it back; the window-state store keeps it in the settings file.

#include <optional>
#include <string>
#include <vector>

struct TLayoutRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    bool Contains(int x, int y) const {
        return x >= Left && x < Right() && y >= Top && y < Bottom();
    }
    friend bool operator==(const TLayoutRect&, const TLayoutRect&) = default;
};

// Stored as the window's ".WindowState".
enum EWindowShowState { WSS_Normal = 0, WSS_Minimized = 1, WSS_Maximized = 2 };

// How a window is placed when its designed layout is applied (".Position").
enum EWindowPlacement {
    WP_Designed = 0,
    WP_Default = 1,
    WP_DefaultPosOnly = 2,
    WP_DefaultSizeOnly = 3,
    WP_ScreenCenter = 4,
    WP_DesktopCenter = 5,
    WP_MainFormCenter = 6,
    WP_OwnerFormCenter = 7,
};

// One pane of a splitter, named after its widget. Panes stacked top to bottom keep their
// ".Top" and ".Height", panes side by side their ".Left" and ".Width".
struct TPaneLayout {
    std::string Name;
    bool Stacked = true;
    int Pos = 0;
    int Size = 0;
    friend bool operator==(const TPaneLayout&, const TPaneLayout&) = default;
};

// The column widths of one table; the column the table sizes itself is not restored.
struct TTableLayout {
    std::string Name;
    std::vector<int> Widths;
    std::optional<int> AutoSizedColumn;
    friend bool operator==(const TTableLayout&, const TTableLayout&) = default;
};

struct TWindowLayout {
    TLayoutRect Bounds;
    int ShowState = WSS_Normal;
    // A window with a fixed size keeps it whatever was stored.
    bool Sizeable = true;
    std::vector<TPaneLayout> Panes;
    std::vector<TTableLayout> Tables;
    friend bool operator==(const TWindowLayout&, const TWindowLayout&) = default;
};

// What a window is placed on: the primary screen's size and work area, the work area of
// every screen, the whole desktop, and the windows a placement rule may centre over.
struct TScreenInfo {
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    TLayoutRect WorkArea;
    std::vector<TLayoutRect> WorkAreas;
    TLayoutRect Desktop;
    std::optional<TLayoutRect> MainWindow;
    std::optional<TLayoutRect> Owner;
};
