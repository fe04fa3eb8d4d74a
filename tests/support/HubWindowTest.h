#pragma once
// The hub window tests' common ground: the program's data files (WindowTestProgram.h); per
// test velta-sim's demo hub over TLS with a self-signed certificate, and the zone window's
// services answering for the user: boxes and questions are kept, a question is answered
// with `trust`. A test with a TearDown of its own calls this one first.

#include "SimHub.h"
#include "SimHubScenarioJson.h"
#include "core/DeviceController.h"
#include "hub/HubCertificates.h"
#include "hub/HubDataSource.h"
#include "support/DataPaths.h"
#include "support/HubEndpoint.h"
#include "support/IniSettings.h"
#include "support/LangDataModule.h"
#include "support/TempFolder.h"
#include "support/UserAnswers.h"
#include "support/WindowTestProgram.h"
#include "ui/zones/frmDeviceTree.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class THubWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(LoadWindowTestProgram()); }

    void SetUp() override {
        THubSimOptions options;
        options.FTls = THubSimOptions::TLS_SELF_SIGNED;
        sim = std::make_unique<THubSim>(
            LoadSimHubFile((BinFolder() / "sim" / "hub-demo.json").string()), options);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        KeepBoxesAndAnswer(services, boxes, questions, trust);
        services.ResetMainWindow = [] {};
    }
    void TearDown() override {
        controller().clear();
        sim.reset();
        TUserTrustedCertificateList::Instance().Clear();
    }
    static TDeviceController& controller() { return TDeviceController::GetController(); }
    static TLangDispatcher& languages() {
        return TLangDataModule::GetInstance().MainLangDispatcher();
    }

    // The user trusts the certificate for the simulated hub's host and port.
    void Trust(const std::string& fingerprint) const {
        auto& trusted = TUserTrustedCertificateList::Instance();
        trusted.Trust(trusted.AddCert(fingerprint, "127.0.0.1", sim->Port()));
    }
    // The simulated hub as the hub dialog adds it: over TLS, logged in as admin.
    std::unique_ptr<THubDataSource> MakeHub(const std::string& password) const {
        auto hub = std::make_unique<THubDataSource>(controller().GetFreeId(), nullptr);
        hub->SetTCPConnect(LoopbackHubEndpoint(sim->Port(), password));
        hub->SetUseSSL(true);
        return hub;
    }

    TTempFolder temp;
    TIniSettings settings{(temp.Path() / "zonari.ini").string()};
    std::unique_ptr<THubSim> sim;
    TDeviceTreeFormServices services;
    std::vector<QString> boxes, questions;
    bool trust = true;
};
