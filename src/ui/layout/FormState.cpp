/*
 * Keeps one Qt window in step with its stored layouts: it captures the window through the Qt
 * adapter, passes the values to its TWindowState for saving or loading, and applies what comes
 * back. An event filter on the window records show-state changes and where the window system first
 * put the window. With these, SaveState can tell whether the user changed the window since the
 * program last placed it.
 */
#include "ui/layout/FormState.h"

#include "ui/layout/QtWindowLayout.h"
#include "ui/layout/WindowPlacement.h"

#include <QEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWidget>

TFormState::TFormState(QWidget& window, std::string formName, int designedPlacement,
                       TIniSettings& settings)
    : QObject(&window), FWindow(window), FState(std::move(formName), designedPlacement, settings) {
    // Of finds the form state by this name among the window's direct children, and For relies on
    // that to reuse one.
    setObjectName("FormState");
    window.installEventFilter(this);
}

TFormState* TFormState::Of(const QWidget& window) {
    return window.findChild<TFormState*>("FormState", Qt::FindDirectChildrenOnly);
}

TFormState& TFormState::For(QWidget& window, int designedPlacement, TIniSettings& settings) {
    if (TFormState* state = Of(window)) {
        return *state;
    }
    // A window without a name is kept under its class name.
    const QString name =
        window.objectName().isEmpty() ? window.metaObject()->className() : window.objectName();
    // Parented to the window, so Qt deletes it with the window.
    return *new TFormState(window, name.toStdString(), designedPlacement, settings);
}

void TFormState::SaveState(const std::string& fileName, bool isDefault) {
    // Only a last layout is marked as moved, when the normal geometry differs from the placed one;
    // a mark set here is never cleared here.
    if (!isDefault && MovedSincePlaced()) {
        FState.SetMoved(true);
    }
    if (isDefault) {
        SettleLayout(FWindow);
    }
    FState.SaveState(fileName, isDefault, CaptureLayout(FWindow), CurrentScreens(FWindow));
}

bool TFormState::LoadState(const std::string& fileName, bool isDefault) {
    // Laid out first so the captured panes and columns, which stand in for any value not stored,
    // have their shown sizes.
    SettleLayout(FWindow);
    const auto loaded =
        FState.LoadState(fileName, isDefault, CaptureLayout(FWindow), CurrentScreens(FWindow));
    if (loaded) {
        Apply(loaded->Layout, loaded->Placed);
    }
    if (!isDefault && (!loaded || !loaded->Placed)) {
        PlaceByDesignedRule();
    }
    return loaded.has_value();
}

void TFormState::DefaultState() {
    SettleLayout(FWindow);
    const auto loaded = FState.DefaultState(CaptureLayout(FWindow), CurrentScreens(FWindow));
    if (loaded) {
        Apply(loaded->Layout, loaded->Placed);
    }
}

void TFormState::Apply(const TWindowLayout& layout, bool placeWindow) {
    FApplying = true;
    ApplyLayout(FWindow, layout, placeWindow);
    FApplying = false;
    if (placeWindow) {
        // A maximised window keeps its normal geometry, which is what MovedSincePlaced compares; a
        // stored minimised state counts as normal, since ApplyLayout never minimises.
        FPlacedGeometry = FWindow.isMaximized() ? FWindow.normalGeometry() : FWindow.geometry();
        FPlacedKnown = true;
        FPlacedShowState = layout.ShowState == WSS_Maximized ? WSS_Maximized : WSS_Normal;
    }
}

void TFormState::PlaceByDesignedRule() {
    const int rule = FState.OldPosition();
    if (rule < WP_ScreenCenter) {
        return; // the window system places it
    }
    TWindowLayout layout = CaptureLayout(FWindow);
    const TScreenInfo screens = CurrentScreens(FWindow);
    layout.Bounds = PlaceByRule(rule, layout.Bounds, screens);
    layout.Bounds =
        KeepOnWorkArea(layout.Bounds, layout.Sizeable, WorkAreaFor(layout.Bounds, screens));
    layout.ShowState = WSS_Normal;
    Apply(layout, true);
}

bool TFormState::MovedSincePlaced() const {
    if (!FPlacedKnown) {
        return false;
    }
    const QRect now = FWindow.isMaximized() || FWindow.isMinimized() ? FWindow.normalGeometry()
                                                                     : FWindow.geometry();
    return now != FPlacedGeometry;
}

bool TFormState::eventFilter(QObject* watched, QEvent* event) {
    // While Apply runs, the program's own state changes are not taken for the user's.
    if (watched != &FWindow || FApplying) {
        return false;
    }
    switch (event->type()) {
    case QEvent::WindowStateChange: {
        const int now = FWindow.isMaximized()
                            ? WSS_Maximized
                            : (FWindow.isMinimized() ? WSS_Minimized : WSS_Normal);
        if (now != FPlacedShowState) {
            FState.SetMoved(true);
        }
        break;
    }
    case QEvent::Show:
        // Where the window system put a window the program did not place.
        if (!FPlacedKnown) {
            // Deferred until control returns to the event loop; if Apply places the window
            // meanwhile, it sets FPlacedKnown and its geometry wins.
            QTimer::singleShot(0, this, [this] {
                if (!FPlacedKnown) {
                    FPlacedGeometry = FWindow.geometry();
                    FPlacedKnown = true;
                }
            });
        }
        break;
    default:
        break;
    }
    return false;
}
