#pragma once
// TFormState: the layout keeping of one window, on the window's own events. It tells the
// stored layouts (TWindowState) when the user has moved, resized, maximised or restored
// the window, and saves and applies the window's layouts. Made by the window right after
// its controls, with the window as its parent:
//
//   FFormState = new TFormState(*this, "frmDeviceInfo", WP_MainFormCenter);
//   FFormState->SaveState("", true); // the designed layout
//   FFormState->LoadState();         // the user's last one
//   ...
//   FFormState->SaveState();         // on close

#include "ui/layout/WindowState.h"

#include <QObject>
#include <QRect>
#include <string>

class QWidget;

class TFormState : public QObject {
    Q_OBJECT
public:
    TFormState(QWidget& window, std::string formName, int designedPlacement,
               TIniSettings& settings = TIniSettings::GetInstance());

    TWindowState& State() { return FState; }
    // The form state a window was given, if any.
    static TFormState* Of(const QWidget& window);
    // The window's form state, given to it on first use under the window's object name (its
    // class name when it has none): for a window that reaches the layouts through hooks.
    static TFormState& For(QWidget& window, int designedPlacement,
                           TIniSettings& settings = TIniSettings::GetInstance());

    void SaveState(const std::string& fileName = "", bool isDefault = false);
    // True when a stored layout was applied. A window whose last layout does not place it
    // is placed by its designed rule. Throws EWindowStateError for a missing design.
    bool LoadState(const std::string& fileName = "", bool isDefault = false);
    // Back to the designed layout, placed by its rule. Throws EWindowStateError.
    void DefaultState();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply(const TWindowLayout& layout, bool placeWindow);
    void PlaceByDesignedRule();
    // The user moved or resized the window since the program placed it.
    bool MovedSincePlaced() const;

    QWidget& FWindow;
    TWindowState FState;
    bool FApplying = false;
    QRect FPlacedGeometry;
    bool FPlacedKnown = false;
    int FPlacedShowState = WSS_Normal;
};
