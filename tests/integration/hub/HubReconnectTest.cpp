// A hub that goes away and comes back, against velta-sim's hub on loopback: the data
// source tries it again, with growing pauses, until it is back; a hub restarted with a new
// certificate, one that refuses the login and a host name nobody knows are refused with
// their reason, and the data source keeps trying. The pauses are shortened; every attempt
// is a real connection.

#include "SimHub.h"
#include "SimHubScenario.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "hub/HubCertificates.h"
#include "hub/HubDataSource.h"
#include "support/EnvironmentScope.h"
#include "support/PumpEvents.h"
#include "support/ShippedDescriptions.h"
#include "support/SimScenarios.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class HubReconnect : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(LoadShippedDescriptions()); }
    void TearDown() override {
        controller().RemoveNewEventListener(TOnDeviceEvent(this, 1, nullptr));
        controller().clear();
        sim.reset();
        TUserTrustedCertificateList::Instance().Clear();
    }
    static TDeviceController& controller() { return TDeviceController::GetController(); }

    void Serve(bool tls) {
        TSimHub scenario = SimHubFromLine(FastSimLine({SimDevice(1, 1, 110)}));
        scenario.FLogin = "admin";
        scenario.FPassword = "admin";
        THubSimOptions options;
        if (tls) {
            options.FTls = THubSimOptions::TLS_SELF_SIGNED;
        }
        sim = std::make_unique<THubSim>(std::move(scenario), options);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
    }
    void Trust(const std::string& fingerprint) {
        auto& trusted = TUserTrustedCertificateList::Instance();
        trusted.Trust(trusted.AddCert(fingerprint, "127.0.0.1", sim->Port()));
    }
    // Adds the data source (id 1) for host:port and connects it.
    void AddHub(const std::string& host, int port, bool tls) {
        auto created = std::make_unique<THubDataSource>(1, nullptr);
        hub = created.get();
        THubConnecOptions endpoint;
        endpoint.FHost = host;
        endpoint.FPort = static_cast<std::uint16_t>(port);
        endpoint.FUsername = "admin";
        endpoint.FPassword = "admin";
        hub->SetTCPConnect(endpoint);
        hub->SetUseSSL(tls);
        // Loopback on a loaded machine: generous.
        hub->SetConnectTimeOut(5000);
        hub->Reconnection().SetSchedule(THubReconnectSchedule(20ms, 200ms));
        hub->Reconnection().OnPause = [this](std::chrono::milliseconds) { ++pauses; };
        hub->OnRefused = [this](const THubRefusal& refusal) { refusals.push_back(refusal); };
        hub->OnDevicesBuilt = [this] { ++devicesBuilt; };
        controller().AddNewEventListener(
            TOnDeviceEvent(this, 1,
                           [this](std::int32_t, const std::string& path, TDateTime,
                                  const std::string& text, const TStringBytes&) {
                               if (path == "/1") {
                                   linkTexts.push_back(text);
                               }
                           }));
        ASSERT_TRUE(controller().AddAdapter(created));
    }
    void AddHub(bool tls) { AddHub("127.0.0.1", sim->Port(), tls); }
    bool Up() const { return hub->getConnectState() == CS_CONNECT; }
    bool WaitUpWithDevices(int lists) {
        return PumpUntil([&] { return Up() && devicesBuilt >= lists; }, 60s);
    }
    // Waits until the data source has made `more` further attempts that failed.
    bool WaitForFailedAttempts(int more) {
        const int until = pauses + more;
        return PumpUntil([&] { return pauses >= until; }, 60s);
    }
    std::size_t Texts(const std::string& text) const {
        return static_cast<std::size_t>(
            std::count(linkTexts.begin(), linkTexts.end(), hub->name() + ": " + text));
    }
    TDevice* Device() const {
        const ITreeInterface* line = hub->FindElement(1);
        return line == nullptr ? nullptr : dynamic_cast<TDevice*>(line->FindElement(1));
    }

    const TTempFolder home;
    const TEnvironmentScope homeScope{"ZONARI_HOME", home.Path().string()};
    std::unique_ptr<THubSim> sim;
    THubDataSource* hub = nullptr;
    int pauses = 0;
    int devicesBuilt = 0;
    std::vector<THubRefusal> refusals;
    std::vector<std::string> linkTexts;
};

TEST_F(HubReconnect, AHubThatGoesAwayAndReturnsIsBackWithOneLossAndOneRecovery) {
    ASSERT_NO_FATAL_FAILURE(Serve(false));
    ASSERT_NO_FATAL_FAILURE(AddHub(false));
    ASSERT_TRUE(WaitUpWithDevices(1));
    const int port = sim->Port();

    sim->GoDown();
    ASSERT_TRUE(PumpUntil([&] { return hub->getConnectState() == CS_DISCONNECT; }, 30s));
    // Tried, and tried again, while nothing listens.
    ASSERT_TRUE(WaitForFailedAttempts(3));
    EXPECT_FALSE(Up());
    EXPECT_TRUE(hub->isLost());
    ASSERT_FALSE(refusals.empty());
    EXPECT_EQ(refusals.back().Kind, hrUnreachable);
    // The socket's reason, not only that it failed.
    EXPECT_NE(refusals.back().Text.find("refused"), std::string::npos) << refusals.back().Text;

    std::string error;
    ASSERT_TRUE(sim->GoUp(false, &error)) << error;
    EXPECT_EQ(sim->Port(), port);
    ASSERT_TRUE(WaitUpWithDevices(2));
    EXPECT_FALSE(hub->isLost());
    ASSERT_NE(Device(), nullptr);
    EXPECT_FALSE(Device()->isLost());
    EXPECT_EQ(hub->Refusal().Kind, hrNone);
    // Told once each, whatever the number of attempts between.
    EXPECT_EQ(Texts("связь потеряна!"), 1u);
    EXPECT_EQ(Texts("связь восстановлена!"), 1u);
    EXPECT_EQ(sim->LoggedIn(), 1);

    // Lost a second time: back again, the pauses starting from the first.
    sim->GoDown();
    ASSERT_TRUE(PumpUntil([&] { return !Up(); }, 30s));
    ASSERT_TRUE(sim->GoUp(false, &error)) << error;
    ASSERT_TRUE(WaitUpWithDevices(3));
    EXPECT_EQ(Texts("связь восстановлена!"), 2u);
}

TEST_F(HubReconnect, ANewCertificateIsRefusedWithItsFingerprintUntilItIsTrusted) {
    ASSERT_NO_FATAL_FAILURE(Serve(true));
    const std::string first = sim->Fingerprint();
    Trust(first);
    ASSERT_NO_FATAL_FAILURE(AddHub(true));
    ASSERT_TRUE(WaitUpWithDevices(1));

    sim->GoDown();
    std::string error;
    ASSERT_TRUE(sim->GoUp(true, &error)) << error;
    const std::string second = sim->Fingerprint();
    ASSERT_NE(second, first);
    ASSERT_TRUE(PumpUntil([&] { return hub->Refusal().Kind == hrCertificate && !Up(); }, 60s));
    const THubRefusal refusal = hub->Refusal();
    EXPECT_EQ(refusal.Fingerprint, second);
    EXPECT_EQ(CertificateMd5Fingerprint(refusal.Certificate), second);
    EXPECT_FALSE(refusal.Text.empty());
    // Still tried: the refusal is no reason to give the hub up.
    ASSERT_TRUE(WaitForFailedAttempts(2));
    EXPECT_FALSE(Up());
    EXPECT_EQ(sim->LoggedIn(), 0);

    Trust(second);
    ASSERT_TRUE(WaitUpWithDevices(2));
    EXPECT_FALSE(hub->isLost());
    EXPECT_EQ(hub->Refusal().Kind, hrNone);
}

TEST_F(HubReconnect, ARefusedLoginIsSaidAndTheHubStaysLostUntilItLetsUsIn) {
    ASSERT_NO_FATAL_FAILURE(Serve(false));
    ASSERT_NO_FATAL_FAILURE(AddHub(false));
    ASSERT_TRUE(WaitUpWithDevices(1));
    std::string error;
    ASSERT_TRUE(sim->Command("login off", &error)) << error;
    ASSERT_TRUE(sim->Command("drop", &error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return hub->Refusal().Kind == hrLogin; }, 30s));
    EXPECT_EQ(hub->Refusal().Text, "Неверные значения аргументов");
    // The socket opened, but a hub that does not let us in is not back.
    EXPECT_TRUE(hub->isLost());
    EXPECT_FALSE(Up());
    const auto refused = sim->Counters().FLoginsRefused;
    ASSERT_TRUE(PumpUntil([&] { return sim->Counters().FLoginsRefused >= refused + 2; }, 30s));
    EXPECT_EQ(Texts("связь восстановлена!"), 0u);

    ASSERT_TRUE(sim->Command("login on", &error)) << error;
    ASSERT_TRUE(WaitUpWithDevices(2));
    EXPECT_FALSE(hub->isLost());
    EXPECT_EQ(Texts("связь потеряна!"), 1u);
    EXPECT_EQ(Texts("связь восстановлена!"), 1u);
}

TEST_F(HubReconnect, AnUnknownHostNameGivesTheResolversReason) {
    ASSERT_NO_FATAL_FAILURE(AddHub("no-such-hub.invalid", 80, false));
    ASSERT_TRUE(PumpUntil([&] { return !refusals.empty(); }, 60s));
    const THubRefusal& refusal = refusals.front();
    EXPECT_EQ(refusal.Kind, hrUnreachable);
    const std::string fixed = "Не удалось подключиться к KT80-Hub no-such-hub.invalid:80";
    ASSERT_EQ(refusal.Text.rfind(fixed, 0), 0u) << refusal.Text;
    // The resolver's words follow.
    EXPECT_GT(refusal.Text.size(), fixed.size() + 2) << refusal.Text;
    // And it is tried again.
    ASSERT_TRUE(WaitForFailedAttempts(2));
}

} // namespace
