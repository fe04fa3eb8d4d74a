// The device information window on the offscreen platform, without devices: its design and
// where it opens.

#include "core/DeviceController.h"
#include "support/TempFolder.h"
#include "ui/deviceinfo/frmDeviceInfo.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QScreen>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class DeviceInfoPlacement : public ::testing::Test {
protected:
    TTempFolder FTemp;
    TIniSettings FSettings{FTemp.File("zonari.ini")};
    TDeviceController FController;
};

TEST_F(DeviceInfoPlacement, OpensAtItsDesignSizeCentredOverTheMainWindow) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QMainWindow main;
    main.setGeometry(area.left() + 10, area.top() + 20, 780, 500);
    main.show();
    QApplication::processEvents();
    TfrmDeviceInfo window(&main, FController, FSettings);
    EXPECT_EQ(window.geometry(), QRect(main.geometry().left() + (780 - 762) / 2,
                                       main.geometry().top() + (500 - 304) / 2, 762, 304));
    const QHeaderView& header = *window.DeviceList()->header();
    const std::vector<int> widths = {5, 75, 250, 100, 110, 110, 100, 70, 70, 70, 80, 80, 70};
    ASSERT_EQ(header.count(), static_cast<int>(widths.size()));
    for (int i = 0; i < header.count(); ++i) {
        EXPECT_EQ(header.sectionSize(i), widths[static_cast<std::size_t>(i)]) << i;
    }
    // The header is at least its designed height and takes the three lines of the
    // configuration captions wrapped at their width.
    EXPECT_GE(header.height(), TfrmDeviceInfo::HeaderHeight);
    EXPECT_GE(header.height(), 3 * QFontMetrics(header.font()).height());
    // Too narrow a column is widened back to its minimum.
    window.DeviceList()->header()->resizeSection(2, 100);
    EXPECT_EQ(header.sectionSize(2), 250);
}

TEST_F(DeviceInfoPlacement, AWindowMovedByTheUserOpensWhereItWasLeft) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left(area.left() + 20, area.top() + 30, 700, 350);
    {
        TfrmDeviceInfo window(nullptr, FController, FSettings);
        window.show();
        window.setGeometry(left);
        QApplication::processEvents();
    }
    TfrmDeviceInfo window(nullptr, FController, FSettings);
    EXPECT_EQ(window.geometry(), left);
}

} // namespace
