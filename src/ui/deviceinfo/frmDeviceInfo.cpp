/*
 * Builds the modal device information dialog. A device list owned by the window feeds a
 * TDeviceInfoModel, which a QTreeView shows as a flat, read-only table. Column widths start from
 * DeviceInfoColumns and are held within their limits on every resize, and the header grows to fit
 * its wrapped captions. A one-second timer refreshes the quality columns, and TFormState stores
 * and restores the layout. The calls go in this order: construct, Fill, exec. The destructor
 * detaches and deletes the model before the list goes, because the model holds a reference to that
 * list.
 */
#include "ui/deviceinfo/frmDeviceInfo.h"

#include "core/DeviceController.h"
#include "ui/deviceinfo/DeviceInfoModel.h"
#include "ui/deviceinfo/DeviceInfoTexts.h"
#include "ui/layout/FormState.h"

#include <QHeaderView>
#include <QLocale>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

TDeviceController& TfrmDeviceInfo::GetDefaultController() {
    return GetController();
}

TfrmDeviceInfo::TfrmDeviceInfo(QWidget* parent, TDeviceController& controller,
                               TIniSettings& settings)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FList(std::make_unique<TDeviceInfoList>(controller, QLocale().decimalPoint().toStdString())) {
    setObjectName("frmDeviceInfo");
    setWindowTitle(QString::fromStdString(DeviceInfoTitle()));
    resize(DesignWidth, DesignHeight);

    FModel = new TDeviceInfoModel(*FList, this);
    FView = new QTreeView(this);
    FView->setObjectName("DeviceList");
    FView->setModel(FModel);
    FView->setRootIsDecorated(false);
    FView->setItemsExpandable(false);
    FView->setUniformRowHeights(true);
    FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    FView->setFont(font);

    QHeaderView* header = FView->header();
    // The header draws its captions with these flags: centred and wrapped.
    header->setDefaultAlignment(Qt::AlignCenter | Qt::Alignment(Qt::TextWordWrap));
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    // The header's own minimum is the smallest width any column allows, 5 px. Each column's own
    // minimum and maximum are kept by KeepColumnLimits.
    header->setMinimumSectionSize(DeviceInfoColumns[0].MinWidth);
    for (int i = 0; i < DeviceInfoColumnCount; ++i) {
        header->resizeSection(i, DeviceInfoColumns[i].Width);
    }
    // This is connected only after the designed widths are set, so those initial resizes are not
    // clamped. The header height is fitted once, explicitly, just below.
    connect(header, &QHeaderView::sectionResized, this, &TfrmDeviceInfo::KeepColumnLimits);
    FitHeaderHeight();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView);

    // The line-quality columns follow the counters while the window is open.
    auto* qualityTimer = new QTimer(this);
    qualityTimer->setObjectName("QualityRefresh");
    connect(qualityTimer, &QTimer::timeout, FModel, &TDeviceInfoModel::RefreshQuality);
    qualityTimer->start(QualityRefreshMs);

    FFormState = new TFormState(*this, "frmDeviceInfo", WP_MainFormCenter, settings);
    FFormState->SaveState("", true);
    FFormState->LoadState();
}

TfrmDeviceInfo::~TfrmDeviceInfo() {
    // The state is saved while the view still has its model and column sizes.
    FFormState->SaveState();
    // The list goes before the widgets, so that no notification reaches a window being
    // taken apart.
    FView->setModel(nullptr);
    delete FModel;
    FModel = nullptr;
    FList.reset();
}

// Clamps a dragged column to its limits. For example, "Опросы" (min 50, no max) dragged to 30 is
// set back to 50. That resizeSection emits sectionResized again with 50, which passes unchanged,
// so the recursion ends. The blank column (5..10) dragged to 20 becomes 10.
void TfrmDeviceInfo::KeepColumnLimits(int column, int, int newSize) {
    if (column < 0 || column >= DeviceInfoColumnCount) {
        return;
    }
    const TDeviceInfoColumn& limits = DeviceInfoColumns[column];
    int size = std::max(newSize, limits.MinWidth);
    if (limits.MaxWidth > 0) {
        size = std::min(size, limits.MaxWidth);
    }
    if (size != newSize) {
        FView->header()->resizeSection(column, size);
    }
    // A narrower column may wrap its caption onto more lines, so the height is refitted after
    // every resize.
    FitHeaderHeight();
}

void TfrmDeviceInfo::FitHeaderHeight() {
    QHeaderView* header = FView->header();
    const QFontMetrics metrics(header->font());
    // Room the style leaves around a caption: the header's own hint less one line.
    const int margins = std::max(0, header->sizeHint().height() - metrics.height());
    int height = HeaderHeight;
    for (int i = 0; i < header->count(); ++i) {
        const QString caption = FModel->headerData(i, Qt::Horizontal).toString();
        // The width is at least 1, so that a section narrower than its margins still gives a
        // usable rectangle. The 10000 px height leaves the wrapped text unconstrained.
        const int width = std::max(1, header->sectionSize(i) - margins);
        const QRect needed = metrics.boundingRect(QRect(0, 0, width, 10000),
                                                  Qt::AlignCenter | Qt::TextWordWrap, caption);
        height = std::max(height, needed.height() + margins);
    }
    header->setFixedHeight(height);
}

void TfrmDeviceInfo::Fill() {
    // Painting is held off so that the fill and the column resizes are drawn once.
    FView->setUpdatesEnabled(false);
    FList->Fill();
    FModel->RefreshQuality();
    // Address and name are what tells the rows apart: as wide as their texts.
    for (int column : {1, 2}) {
        const int width = FView->header()->sectionSize(column);
        FView->resizeColumnToContents(column);
        if (FView->header()->sectionSize(column) < width) {
            FView->header()->resizeSection(column, width);
        }
    }
    FView->setUpdatesEnabled(true);
}

void TfrmDeviceInfo::Execute(QWidget* owner, TDeviceController& controller,
                             TIniSettings& settings) {
    // The window lives on the stack for as long as exec runs. It is destroyed on return, which
    // saves its layout.
    TfrmDeviceInfo window(owner, controller, settings);
    window.Fill();
    window.exec();
}
