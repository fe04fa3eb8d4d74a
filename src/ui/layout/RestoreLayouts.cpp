/*
 * Implements the restore command in two layers: a toolkit-free core that checks the settings file,
 * restores the design and clears every stored window state, and a Qt wrapper. The wrapper supplies
 * the window's DefaultState and the error boxes. The missing-file text comes from the language
 * module with the path filled in.
 */
#include "ui/layout/RestoreLayouts.h"

#include "support/IniSettings.h"
#include "support/LangDataModule.h"
#include "ui/layout/FormState.h"

#include <QMessageBox>
#include <QWidget>
#include <filesystem>

namespace {

void ShowError(QWidget& window, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, window.windowTitle(), QString::fromStdString(text),
                    QMessageBox::Ok, &window);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

} // namespace

ERestoreLayouts RestoreDesignedLayouts(TIniSettings& settings,
                                       const std::function<void()>& restoreDesign,
                                       const std::function<void(const std::string&)>& tellMissing) {
    std::error_code ec;
    // The error_code overload reports a failed check as a missing file instead of throwing.
    if (!std::filesystem::exists(settings.SettingsFilePath(), ec)) {
        tellMissing(SettingsFileMissingText(settings));
        settings.SetDontSave();
        return ERestoreLayouts::SettingsFileMissing;
    }
    // The design is restored before the stored states are cleared; if restoreDesign throws,
    // nothing is cleared and the exception reaches the caller.
    restoreDesign();
    settings.ClearAllWindowState();
    return ERestoreLayouts::Restored;
}

std::string SettingsFileMissingText(const TIniSettings& settings) {
    std::string text = TLangDataModule::GetInstance().GetTextOrDefault("ErrorMessage_01");
    // Only the first %s is replaced.
    if (const auto at = text.find("%s"); at != std::string::npos) {
        text.replace(at, 2, settings.SettingsFilePath());
    }
    return text;
}

void RestoreDesignedLayouts(QWidget& window, TFormState& formState) {
    TIniSettings& settings = formState.State().Settings();
    try {
        RestoreDesignedLayouts(
            settings, [&] { formState.DefaultState(); },
            [&](const std::string& text) { ShowError(window, text); });
    } catch (const EWindowStateError& error) {
        ShowError(window, error.what());
    }
}
