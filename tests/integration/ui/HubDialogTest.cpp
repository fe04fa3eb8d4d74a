// The hub dialog on the offscreen platform against velta-sim's hub over TLS with a
// self-signed certificate: the certificate is shown and trusted, the test passes and the
// hub appears with its lines and devices; a wrong password, a hub added twice, the edit
// mode and a dialog closed while its test runs.

#include "core/DeviceController.h"
#include "hub/HubCertificates.h"
#include "hub/HubDataSource.h"
#include "support/HubWindowTest.h"
#include "support/PumpEvents.h"
#include "support/WithDialog.h"
#include "ui/hubdialogs/HubDialogHooks.h"
#include "ui/hubdialogs/frmAddAdapter.h"
#include "ui/hubdialogs/frmProxy.h"
#include "ui/linedialogs/LineDialogHooks.h"
#include "ui/linedialogs/frmDeleteLine.h"
#include "ui/zones/frmDeviceTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTcpServer>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HubDialogTest : public THubWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(THubWindowTest::SetUp());
        SetLineDialogHooks(services, controller(), languages(), settings);
        SetHubDialogHooks(services, controller(), languages(), settings);
    }
    std::string HubName() const {
        return "KT80-HUB [127.0.0.1:" + std::to_string(sim->Port()) + "]";
    }

    // Fills the add dialog for the simulated hub over TLS.
    void Fill(TfrmAddAdapter& dialog, const QString& password) const {
        dialog.HostEditor()->setText("127.0.0.1");
        dialog.SslBox()->setChecked(true);
        dialog.PortEditor()->setValue(sim->Port());
        dialog.LoginEditor()->setText("admin");
        dialog.PasswdEditor()->setText(password);
    }
    // Presses OK and waits until the test (and any test it starts again) has ended.
    static void PressOk(TfrmAddAdapter& dialog) {
        dialog.OkButton()->click();
        EXPECT_TRUE(dialog.Testing() || !dialog.isVisible());
        ASSERT_TRUE(PumpUntil(
            [&] {
                // A repeated test is started from the event loop: look twice.
                if (dialog.Testing()) {
                    return false;
                }
                PumpUntil([] { return false; }, 50ms);
                return !dialog.Testing();
            },
            60s));
    }
    // Lines of the data source at `path` in the zone tree, and how many of them have devices.
    static std::pair<std::size_t, std::size_t> LinesInTree(TDeviceTreeForm& zones,
                                                           const std::string& path) {
        TZoneNode* hub = zones.Tree().FindExact(path);
        if (hub == nullptr) {
            return {0, 0};
        }
        std::size_t withDevices = 0;
        for (const auto& line : hub->Children) {
            withDevices += line->Children.empty() ? 0 : 1;
        }
        return {hub->Children.size(), withDevices};
    }
};

TEST_F(HubDialogTest, AHubAddedThroughTheZoneWindowIsTrustedTestedAndShownWithItsDevices) {
    TDeviceTreeForm zones(controller(), languages(), settings, services);
    zones.show();
    QAction* add = zones.Action("acHUB_Add");
    ASSERT_TRUE(add->isEnabled());
    WithDialog<TfrmAddAdapter>(add, [&](TfrmAddAdapter& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Добавление опросчика");
        EXPECT_FALSE(dialog.PollerSelector()->isEnabled());
        EXPECT_EQ(dialog.PollerSelector()->currentText(), "KT80-HUB");
        EXPECT_EQ(dialog.PortEditor()->value(), 80);
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        Fill(dialog, "demo");
        PressOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();

    // Asked once, with the certificate to judge by.
    ASSERT_EQ(questions.size(), 1u);
    const std::string question = questions[0].toStdString();
    EXPECT_NE(question.find("Сертификат опросчика не является доверенным."), std::string::npos);
    EXPECT_NE(question.find("Отпечаток MD5: " + sim->Fingerprint()), std::string::npos) << question;
    EXPECT_NE(question.find("Отпечаток SHA-256: "), std::string::npos);
    EXPECT_NE(question.find("Кому выдан: CN="), std::string::npos);
    EXPECT_NE(question.find("Действителен по: "), std::string::npos);
    const auto& trusted = TUserTrustedCertificateList::Instance().Cert();
    ASSERT_EQ(trusted.size(), 1u);
    EXPECT_TRUE(trusted[0].Trusted);
    EXPECT_EQ(trusted[0].Port, static_cast<std::int16_t>(sim->Port()));

    const auto hubs = ControllerHubs(controller());
    ASSERT_EQ(hubs.size(), 1u);
    EXPECT_EQ(hubs[0]->name(), HubName());
    EXPECT_TRUE(hubs[0]->UseSSL());
    EXPECT_EQ(hubs[0]->TCPConnect().FPassword, "demo");
    // Its three lines and their devices come into the tree.
    const std::string path = "/" + std::to_string(hubs[0]->AdapterID());
    std::pair<std::size_t, std::size_t> lines;
    EXPECT_TRUE(PumpUntil(
        [&] {
            lines = LinesInTree(zones, path);
            return lines.first == 3 && lines.second == 3;
        },
        60s))
        << lines.first << " lines, " << lines.second << " with devices";

    // The delete dialog lists it and removes it.
    questions.clear();
    WithDialog<TfrmDeleteLine>(zones.Action("acHUB_Del"), [&](TfrmDeleteLine& dialog) {
        ASSERT_EQ(dialog.LineSelector()->count(), 1);
        EXPECT_EQ(dialog.LineSelector()->item(0)->text().toStdString(), HubName());
        dialog.LineSelector()->item(0)->setCheckState(Qt::Checked);
        dialog.OkButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Вы действительно хотите удалить выбранные опросчики?");
    EXPECT_TRUE(ControllerHubs(controller()).empty());
    EXPECT_EQ(zones.Tree().FindExact(path), nullptr);
}

TEST_F(HubDialogTest, AHubEditedThroughTheZoneWindowIsShownAgainWithItsDevices) {
    Trust(sim->Fingerprint());
    auto created = MakeHub("wrong");
    const std::string oldPath = "/" + std::to_string(created->AdapterID());
    ASSERT_TRUE(controller().AddAdapter(created));
    TDeviceTreeForm zones(controller(), languages(), settings, services);
    zones.show();
    ASSERT_NE(zones.Tree().FindExact(oldPath), nullptr);
    WithDialog<TfrmAddAdapter>(zones.Action("acHUB_Edit"), [&](TfrmAddAdapter& dialog) {
        ASSERT_EQ(dialog.HubSelector()->count(), 1);
        dialog.HubSelector()->setCurrentIndex(0);
        dialog.PasswdEditor()->setText("demo");
        PressOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    const auto hubs = ControllerHubs(controller());
    ASSERT_EQ(hubs.size(), 1u);
    EXPECT_EQ(hubs[0]->TCPConnect().FPassword, "demo");
    const std::string path = "/" + std::to_string(hubs[0]->AdapterID());
    EXPECT_NE(path, oldPath);
    EXPECT_EQ(zones.Tree().FindExact(oldPath), nullptr);
    std::pair<std::size_t, std::size_t> lines;
    EXPECT_TRUE(PumpUntil(
        [&] {
            lines = LinesInTree(zones, path);
            return lines.first == 3 && lines.second == 3;
        },
        60s))
        << lines.first << " lines, " << lines.second << " with devices";
}

TEST_F(HubDialogTest, AWrongPasswordIsToldAndTheFocusGoesToTheLogin) {
    Trust(sim->Fingerprint());
    TfrmAddAdapter dialog(controller(), languages(), settings, services);
    dialog.show();
    Fill(dialog, "wrong");
    PressOk(dialog);
    EXPECT_TRUE(questions.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Логин или пароль оператара указаны неверно!");
    EXPECT_EQ(dialog.focusWidget(), dialog.LoginEditor());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(ControllerHubs(controller()).empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(HubDialogTest, AnEmptyHostIsToldWithoutATest) {
    TfrmAddAdapter dialog(controller(), languages(), settings, services);
    dialog.show();
    dialog.HostEditor()->setText(" \t ");
    dialog.LoginEditor()->setFocus();
    dialog.OkButton()->click();
    EXPECT_FALSE(dialog.Testing());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Хост не указан!");
    EXPECT_EQ(dialog.focusWidget(), dialog.HostEditor());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(HubDialogTest, ANoAnswerToTheCertificateQuestionAddsNothing) {
    trust = false;
    TfrmAddAdapter dialog(controller(), languages(), settings, services);
    dialog.show();
    Fill(dialog, "demo");
    PressOk(dialog);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(ControllerHubs(controller()).empty());
    ASSERT_EQ(TUserTrustedCertificateList::Instance().Cert().size(), 1u);
    EXPECT_FALSE(TUserTrustedCertificateList::Instance().Cert()[0].Trusted);
}

TEST_F(HubDialogTest, TheSameHostAndPortTwiceIsRefused) {
    auto hub = MakeHub("demo");
    ASSERT_TRUE(controller().AddAdapter(hub));
    TfrmAddAdapter dialog(controller(), languages(), settings, services);
    dialog.show();
    Fill(dialog, "demo");
    PressOk(dialog);
    EXPECT_EQ(questions.size(), 1u); // the new test is asked about the certificate as well
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].toStdString(), "Опросчик \"" + HubName() + "\" уже добавлен!");
    EXPECT_EQ(dialog.focusWidget(), dialog.HostEditor());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ControllerHubs(controller()).size(), 1u);
}

TEST_F(HubDialogTest, EditModeEnablesOkOnARealChangeAndReplacesTheHub) {
    Trust(sim->Fingerprint());
    auto created = MakeHub("wrong");
    const THubDataSource* old = created.get();
    ASSERT_TRUE(controller().AddAdapter(created));

    TfrmAddAdapter dialog(controller(), languages(), settings, services);
    dialog.BeginEdit();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Редактирование опросчика");
    EXPECT_FALSE(dialog.HostEditor()->isVisible());
    ASSERT_TRUE(dialog.HubSelector()->isVisible());
    ASSERT_EQ(dialog.HubSelector()->count(), 1);
    EXPECT_EQ(dialog.HubSelector()->itemText(0).toStdString(), HubName());
    EXPECT_EQ(dialog.HubSelector()->currentIndex(), -1);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.LoginEditor()->isEnabled());
    EXPECT_FALSE(dialog.PortEditor()->isEnabled());

    dialog.HubSelector()->setCurrentIndex(0);
    EXPECT_TRUE(dialog.LoginEditor()->isEnabled());
    EXPECT_EQ(dialog.LoginEditor()->text(), "admin");
    EXPECT_EQ(dialog.PortEditor()->value(), sim->Port());
    EXPECT_TRUE(dialog.SslBox()->isChecked());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.LoginEditor()->setText("ADMIN");
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.SslBox()->setChecked(false);
    EXPECT_EQ(dialog.PortEditor()->value(), 80);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.SslBox()->setChecked(true);
    dialog.PortEditor()->setValue(sim->Port());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    // The proxy dialog closed with OK and other options.
    dialog.EditProxy = [](QWidget*, THubConnecOptions& proxy) {
        proxy.FEnabled = true;
        proxy.FHost = "127.0.0.1";
        return true;
    };
    dialog.ProxyButton()->click();
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.EditProxy = [](QWidget*, THubConnecOptions& proxy) {
        proxy.FEnabled = false;
        proxy.FHost.clear();
        return true;
    };
    dialog.ProxyButton()->click();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.PasswdEditor()->setText("demo");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.LoginEditor()->setText("admin");

    PressOk(dialog);
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto hubs = ControllerHubs(controller());
    ASSERT_EQ(hubs.size(), 1u);
    EXPECT_NE(hubs[0], old);
    EXPECT_EQ(hubs[0]->name(), HubName());
    EXPECT_EQ(hubs[0]->TCPConnect().FPassword, "demo");
    EXPECT_EQ(hubs[0]->TCPConnect().FUsername, "admin");
}

// Two hubs on one address differ only in the port: the selector shows every name whole,
// and the dialog shows the selector whole.
TEST_F(HubDialogTest, TheHubSelectorShowsEveryHubsNameWhole) {
    for (const std::uint16_t port : {65001, 65002}) {
        auto hub = std::make_unique<THubDataSource>(controller().GetFreeId(), nullptr);
        THubConnecOptions endpoint;
        endpoint.FHost = "0000:0000:0000:0000:0000:0000:0000:0001"; // a long name, no lookup
        endpoint.FPort = port;
        hub->SetTCPConnect(endpoint);
        ASSERT_TRUE(controller().AddAdapter(hub));
    }
    TfrmAddAdapter dialog(controller(), languages(), settings, services);
    dialog.BeginEdit();
    dialog.show();
    QApplication::processEvents();
    const QComboBox& list = *dialog.HubSelector();
    ASSERT_EQ(list.count(), 2);
    QStyleOptionComboBox option;
    option.initFrom(&list);
    option.editable = list.isEditable();
    option.frame = list.hasFrame();
    const QRect field = list.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, &list);
    for (int i = 0; i < list.count(); ++i) {
        const QString name = list.itemText(i);
        EXPECT_TRUE(name.endsWith(QString(":%1]").arg(65001 + i))) << name.toStdString();
        EXPECT_GE(field.width(), list.fontMetrics().horizontalAdvance(name)) << name.toStdString();
    }
    EXPECT_TRUE(dialog.rect().contains(QRect(list.mapTo(&dialog, QPoint(0, 0)), list.size())));
}

TEST_F(HubDialogTest, ClosingTheDialogDuringATestStopsItQuietly) {
    // A server that takes the connection and never answers the WebSocket handshake.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    auto dialog = std::make_unique<TfrmAddAdapter>(controller(), languages(), settings, services);
    dialog->show();
    dialog->HostEditor()->setText("127.0.0.1");
    dialog->PortEditor()->setValue(silent.serverPort());
    dialog->OkButton()->click();
    ASSERT_TRUE(dialog->Testing());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    // Still responsive while it tests.
    PumpUntil([] { return false; }, 200ms);
    dialog->LoginEditor()->setText("typed meanwhile");
    EXPECT_EQ(dialog->Model().Login(), "typed meanwhile");
    dialog->reject();
    EXPECT_FALSE(dialog->Testing());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    dialog.reset();
    PumpUntil([] { return false; }, 6s); // past the test's connect time-out
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(ControllerHubs(controller()).empty());
}

TEST_F(HubDialogTest, TheProxyDialogEnablesOkOnlyWhileSomethingIsChanged) {
    THubConnecOptions given;
    given.FPort = 3128;
    TfrmProxy proxy(languages(), given);
    proxy.show();
    EXPECT_EQ(proxy.windowTitle(), "Настройка прокси");
    EXPECT_FALSE(proxy.OkButton()->isEnabled());
    EXPECT_FALSE(proxy.HostEditor()->isEnabled());
    EXPECT_EQ(proxy.PortEditor()->value(), 3128);
    proxy.UsedBox()->setChecked(true);
    EXPECT_TRUE(proxy.HostEditor()->isEnabled());
    EXPECT_TRUE(proxy.OkButton()->isEnabled());
    proxy.HostEditor()->setText("proxy.lan");
    proxy.HostEditor()->clear();
    EXPECT_TRUE(proxy.OkButton()->isEnabled()); // still used
    proxy.UsedBox()->setChecked(false);
    EXPECT_FALSE(proxy.HostEditor()->isEnabled());
    EXPECT_FALSE(proxy.OkButton()->isEnabled());
    EXPECT_EQ(proxy.PasswdEditor()->echoMode(), QLineEdit::Password);
}

} // namespace
