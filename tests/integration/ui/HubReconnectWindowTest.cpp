// A hub that restarts under the desktop program, on the offscreen platform against
// velta-sim's TLS hub: the zone window shows it lost and then back by itself; restarted
// with a new certificate, a click on its reconnect icon asks the trust question again and
// brings it back once trusted; a refused login is said.

#include "core/DeviceController.h"
#include "hub/HubCertificates.h"
#include "hub/HubDataSource.h"
#include "support/HubWindowTest.h"
#include "support/PumpEvents.h"
#include "ui/hubdialogs/frmAddAdapter.h"
#include "ui/zones/ZoneNodeLook.h"
#include "ui/zones/ZoneTreeModel.h"
#include "ui/zones/frmDeviceTree.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HubReconnectWindowTest : public THubWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(THubWindowTest::SetUp());
        Trust(sim->Fingerprint());
        // The hub as the hub dialog adds it.
        auto created = MakeHub("demo");
        hub = created.get();
        hub->SetConnectTimeOut(5000);
        hub->Reconnection().SetSchedule(THubReconnectSchedule(20ms, 200ms));
        hub->OnDevicesBuilt = [this] { ++devicesBuilt; };
        std::unique_ptr<ITreeDevice> source(created.release());
        ASSERT_TRUE(controller().AddAdapter(source));
        ASSERT_TRUE(PumpUntil([&] { return devicesBuilt >= 1; }, 60s));
    }
    // What the zone window shows in the hub's status column: its reconnect icon or nothing.
    static bool ShowsReconnect(TDeviceTreeForm& zones, const TZoneNode& node) {
        return !zones.Model()->data(zones.Model()->IndexOf(node, 1), Qt::DecorationRole).isNull();
    }
    // A click on the status icon of the node, as the user makes it.
    static void ClickStatusIcon(TDeviceTreeForm& zones, const TZoneNode& node) {
        const QRect status = zones.View()->visualRect(zones.Model()->IndexOf(node, 1));
        const QPointF at(status.left() + 6, status.center().y());
        QMouseEvent press(QEvent::MouseButtonPress, at, zones.View()->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zones.View()->viewport(), &press);
    }
    bool Back() const { return hub->getConnectState() == CS_CONNECT && !hub->isLost(); }
    // The boxes shown: at most the socket error of the loss itself, none for the attempts.
    void ExpectOnlyTheLossBox() const {
        EXPECT_LE(boxes.size(), 1u);
        for (const QString& box : boxes) {
            EXPECT_TRUE(box.startsWith(QString::fromStdString(hub->name() + ":\rError: ")))
                << box.toStdString();
        }
    }

    THubDataSource* hub = nullptr;
    int devicesBuilt = 0;
};

TEST_F(HubReconnectWindowTest, AHubThatRestartsIsShownLostAndThenBackByItself) {
    TDeviceTreeForm zones(controller(), languages(), settings, services);
    zones.show();
    TZoneNode* node = zones.Tree().FindExact(hub->GetPath());
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(ShowsReconnect(zones, *node));

    sim->GoDown();
    ASSERT_TRUE(PumpUntil([&] { return ShowsReconnect(zones, *node); }, 30s));
    PumpUntil([] { return false; }, 300ms); // a few attempts while it is down
    std::string error;
    ASSERT_TRUE(sim->GoUp(false, &error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return Back() && devicesBuilt >= 2; }, 60s));
    EXPECT_FALSE(ShowsReconnect(zones, *node));
    EXPECT_TRUE(questions.empty());
    ExpectOnlyTheLossBox();
}

TEST_F(HubReconnectWindowTest, ANewCertificateIsAskedAboutOnTheReconnectClick) {
    TDeviceTreeForm zones(controller(), languages(), settings, services);
    zones.show();
    TZoneNode* node = zones.Tree().FindExact(hub->GetPath());
    ASSERT_NE(node, nullptr);
    sim->GoDown();
    std::string error;
    ASSERT_TRUE(sim->GoUp(true, &error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return hub->Refusal().Kind == hrCertificate; }, 60s));
    ASSERT_TRUE(PumpUntil([&] { return ShowsReconnect(zones, *node); }, 10s));
    // Not asked while nobody asked for the hub.
    EXPECT_TRUE(questions.empty());

    // Declined: nothing changes.
    trust = false;
    ClickStatusIcon(zones, *node);
    ASSERT_EQ(questions.size(), 1u);
    const std::string question = questions[0].toStdString();
    EXPECT_NE(question.find("Сертификат опросчика не является доверенным."), std::string::npos)
        << question;
    EXPECT_NE(question.find("Отпечаток MD5: " + sim->Fingerprint()), std::string::npos) << question;
    PumpUntil([] { return false; }, 300ms);
    EXPECT_FALSE(Back());

    trust = true;
    ClickStatusIcon(zones, *node);
    ASSERT_EQ(questions.size(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return Back() && devicesBuilt >= 2; }, 60s));
    EXPECT_FALSE(ShowsReconnect(zones, *node));
    ExpectOnlyTheLossBox();
    EXPECT_TRUE(TUserTrustedCertificateList::Instance().CheckCertificate(sim->Fingerprint(),
                                                                         "127.0.0.1", sim->Port()));
}

TEST_F(HubReconnectWindowTest, ARefusedLoginIsSaidOnTheReconnectClick) {
    TDeviceTreeForm zones(controller(), languages(), settings, services);
    zones.show();
    TZoneNode* node = zones.Tree().FindExact(hub->GetPath());
    ASSERT_NE(node, nullptr);
    std::string error;
    ASSERT_TRUE(sim->Command("login off", &error)) << error;
    ASSERT_TRUE(sim->Command("drop", &error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return hub->Refusal().Kind == hrLogin; }, 60s));
    ASSERT_TRUE(PumpUntil([&] { return ShowsReconnect(zones, *node); }, 10s));
    // The automatic attempts say nothing.
    PumpUntil([] { return false; }, 300ms);
    ExpectOnlyTheLossBox();
    boxes.clear();

    ClickStatusIcon(zones, *node);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 60s));
    EXPECT_EQ(boxes[0].toStdString(),
              hub->name() + ":\rЛогин или пароль оператара указаны неверно!");
    EXPECT_FALSE(Back());
}

} // namespace

namespace {

// The hub dialog's connect test for a host name the resolver does not know.
TEST_F(HubReconnectWindowTest, TheHubDialogGivesTheResolversReasonForAnUnknownHost) {
    TfrmAddAdapter dialog(controller(), languages(), settings, services);
    dialog.HostEditor()->setText("no-such-hub.invalid");
    dialog.LoginEditor()->setText("admin");
    dialog.OkButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return !dialog.Testing(); }, 60s));
    // Said as the connection error it is, not as an unknown one without a text.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].toStdString(),
              "Ошибка подключения к устройству:\n#11001: Адрес устройства указан неверно!");
}

} // namespace
