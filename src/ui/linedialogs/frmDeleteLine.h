#pragma once
// TfrmDeleteLine: removes the checked lines of a local data source, or the checked hubs,
// after the user confirms. The list and its rules live in TDeleteLineModel.

#include "ui/linedialogs/DeleteLineModel.h"
#include "ui/zones/DeviceTreeFormServices.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;
class TLangContainer;
class TLangDispatcher;

class TfrmDeleteLine : public QDialog {
    Q_OBJECT
public:
    TfrmDeleteLine(TDeviceController& controller, TLangDispatcher& languages,
                   TDeviceTreeFormServices services, TEditorFormMode mode,
                   QWidget* parent = nullptr);

    QListWidget* LineSelector() const { return FList; }
    QPushButton* OkButton() const { return FOk; }

    void accept() override;

private:
    void ShowItems();
    QString Text(const char* key) const;

    TDeviceController& FController;
    TLangContainer& FTexts;
    TDeviceTreeFormServices FServices;
    TDeleteLineModel FModel;
    QComboBox* FAdapter = nullptr;
    QListWidget* FList = nullptr;
    QPushButton* FOk = nullptr;
};
