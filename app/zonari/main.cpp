// zonari: the desktop program. Start-up and shut-down around the main window: the
// language, the settings, the data-file checks with their boxes, the local data source
// and the last lines; on close the lines saved, the window's listeners removed and the
// controller cleared; the settings file written or deleted last.

#include "AppOptions.h"
#include "DemoHub.h"
#include "LoopRowsText.h"
#include "SelectAllElements.h"
#include "TrendPaneShot.h"
#include "ZonariVersion.h"
#include "ZoneSelection.h"
#include "ZoneTreeText.h"
#include "common/GnuOptions.h"
#include "common/ProgramFolders.h"
#include "core/DeviceController.h"
#include "hub/HubDataSource.h"
#include "line/MRSS.h"
#include "local/AppLifetime.h"
#include "local/DemoLine.h"
#include "local/LineScan.h"
#include "local/LocalDataSource.h"
#include "support/IniSettings.h"
#include "support/LangDataModule.h"
#include "ui/deviceinfo/frmDeviceInfo.h"
#include "ui/main/MainForm.h"
#include "ui/main/MainFormWindows.h"
#include "ui/zones/ZoneTreeModel.h"
#include "ui/zones/frmDeviceTree.h"

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

namespace fs = std::filesystem;

fs::path OwnFolder(const char* argv0) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::absolute(argv0).parent_path() : self.parent_path();
}

// The language the user chose in the View menu, over the common configuration's.
void ApplyChosenLanguage(TIniSettings& settings, TLangDispatcher& languages) {
    const int chosen =
        settings.Ini().ReadInteger(TIniSettings::MainSection, TMainForm::LanguageKey, 0);
    if (chosen > 0) {
        languages.SetActiveLanguage(chosen);
    }
}

// The demo's line: velta-sim on port 1, searched and read once; then the window reads it
// every few seconds. The demo hub, when it serves, is the next data source; once it has
// given its devices, each of its lines is read once the same way (the hub knows its
// devices, so there is no search).
class TDemoRun {
public:
    TDemoRun(TDeviceController& controller, TLocalDataSource& local, TMainForm& form,
             const std::string& ptyPath, const TDemoHub* hub, TIniSettings& settings)
        : FController(controller), FLocal(local), FForm(form), FHub(hub), FSettings(settings) {
        FLocal.SetLineSettingsSource(SerialLineSettings(DemoPort, ptyPath));
    }
    bool Start() {
        // The demo shows the state colours.
        if (!FForm.Action("IsColor")->isChecked()) {
            FForm.Action("IsColor")->trigger();
        }
        if (!FLocal.AddComLine(DemoPort, PT_Velta, 9600, true)) {
            return false;
        }
        FScan = std::make_unique<TLineScan>(FController, FLocal, DemoPort);
        FScan->OnFinished = [this](bool) {
            FForm.PeriodField()->setValue(DemoPeriodSeconds);
            if (!FForm.Rows().Empty() && !FForm.PeriodButton()->isChecked()) {
                FForm.PeriodButton()->click();
            }
        };
        FScan->Start();
        if (FHub != nullptr) {
            std::unique_ptr<THubDataSource> hub =
                FHub->MakeDataSource(FController.GetFreeId(), &FSettings);
            // After the data source has finished building them.
            hub->OnDevicesBuilt = [this, source = hub.get()] {
                QTimer::singleShot(0, &FForm, [this, source] { ScanHubLines(*source); });
            };
            FController.AddAdapter(hub);
        }
        return true;
    }
    void Stop() {
        FStopped = true;
        if (FScan) {
            FScan->Stop();
            FScan.reset();
        }
        for (auto& scan : FHubScans) {
            scan->Stop();
        }
        FHubScans.clear();
    }

private:
    void ScanHubLines(ITreeDevice& hub) {
        if (FStopped || !FHubScans.empty()) {
            return; // devices built again after a reconnection are read by the window
        }
        TScanSettings settings;
        settings.SearchLimit = std::chrono::milliseconds(0);
        settings.QuietAfterSearch = std::chrono::milliseconds(0);
        for (const auto& line : hub.Childs()) {
            FHubScans.push_back(
                std::make_unique<TLineScan>(FController, hub, line->TreeID(), settings));
            FHubScans.back()->Start();
        }
    }

    static constexpr std::uint32_t DemoPort = 1;
    static constexpr int DemoPeriodSeconds = 5;
    TDeviceController& FController;
    TLocalDataSource& FLocal;
    TMainForm& FForm;
    const TDemoHub* FHub;
    TIniSettings& FSettings;
    std::unique_ptr<TLineScan> FScan;
    std::vector<std::unique_ptr<TLineScan>> FHubScans;
    bool FStopped = false;
};

} // namespace

int main(int argc, char** argv) {
    if (const auto code = AnswerGnuOptions(argc, argv, "zonari", AppUsageText)) {
        return *code;
    }
    std::string error;
    const auto options = ParseAppOptions(argc, argv, error);
    if (!options) {
        std::cerr << "zonari: " << error << "\n" << AppUsageText;
        return 2;
    }
    const fs::path bin = OwnFolder(argv[0]);
    // The demo's home is set before anything looks at the program folder.
    fs::path demoHome;
    if (options->Demo && !PrepareDemoFolders(bin, demoHome)) {
        std::cerr << "zonari: cannot create a temporary program home" << std::endl;
        return 1;
    }
    int exitCode = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Zonari");
        QApplication::setApplicationVersion(QString::fromUtf8(ZonariVersion));
        std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
        std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });

        TDemoSimulator sim;
        std::string ptyPath;
        if (options->Demo && !options->DemoLine.empty()) {
            ptyPath = options->DemoLine;
        } else if (options->Demo) {
            ptyPath = sim.Start(bin);
            if (ptyPath.empty()) {
                std::cerr << "zonari: velta-sim did not start (" << (bin / "velta-sim").string()
                          << ")" << std::endl;
                std::error_code ec;
                fs::remove_all(demoHome, ec);
                return 1;
            }
        }
        // The demo's hub runs in this process; it outlives the data source that reaches it.
        TDemoHub demoHub;
        bool hubServes = false;
        if (options->Demo) {
            std::string error;
            hubServes = options->DemoHubHost.empty()
                            ? demoHub.Start(bin, error)
                            : demoHub.Attach(bin, options->DemoHubHost, options->DemoHubPort,
                                             options->DemoHubCertificate, error);
            if (!hubServes) {
                std::cerr << "zonari: the demo runs without a hub: " << error << std::endl;
            } else if (options->Screenshot.empty()) {
                // What the hub dialog takes to add it by hand as well.
                const TDemoHubEndpoint& at = demoHub.Endpoint();
                std::cout << "demo: a simulated hub serves on " << at.Host << ":" << at.Port
                          << " (TLS, login " << at.Login << ", password " << at.Password
                          << ", certificate " << at.Fingerprint << " trusted for the run)"
                          << std::endl;
            }
        }

        CreateLanguageModule();
        TLangDataModule& lang = TLangDataModule::GetInstance();
        TMRSS manager;
        TAppEnvironment env = ProgramEnvironment();
        ApplyChosenLanguage(*env.Settings, lang.MainLangDispatcher());
        if (options->Language > 0) {
            lang.MainLangDispatcher().SetActiveLanguage(options->Language);
        }
        // The demo neither reloads nor overwrites the user's last lines.
        env.UseLastLines = !options->Demo;
        env.MakeLocalDataSource = [&manager](std::uint32_t id) {
            return std::unique_ptr<ITreeDevice>(
                std::make_unique<TLocalDataSource>(id, nullptr, manager));
        };

        TMainFormServices services = TMainFormServices::Desktop();
        AddWindowServices(services, *env.Controller, *env.Settings);
        // Once the user picks elements, devices found later no longer select everything.
        std::function<void()> stopSelectingAll;
        services.OpenZoneSelection = ZoneSelectionHook(*env.Controller, lang.MainLangDispatcher(),
                                                       *env.Settings, [&stopSelectingAll] {
                                                           if (stopSelectingAll) {
                                                               stopSelectingAll();
                                                           }
                                                       });
        TMainForm form(*env.Controller, *env.Settings, lang.MainLangDispatcher(), services);
        form.SetManualPath(QString::fromStdString(TProgramFolders::Instance().DocFolder() +
                                                  TMainForm::ManualFileName));
        env.ShowMessage = [&form, &services](EStartMessageKind kind, const std::string& text) {
            services.ShowMessage(&form, kind == SMK_Error ? MBK_Error : MBK_Warning,
                                 form.windowTitle(), QString::fromStdString(text));
        };
        TAppLifetime life(env);
        TSelectAllElements selectAll(*env.Controller, [&form] { form.ShowSelection(); });
        stopSelectingAll = [&selectAll] { selectAll.Remove(); };
        std::unique_ptr<TDemoRun> demo;
        bool closed = false;
        form.OnClose = [&] {
            if (closed) {
                return;
            }
            closed = true;
            if (demo) {
                demo->Stop();
            }
            life.Close([&] {
                selectAll.Remove();
                form.RemoveListeners();
            });
        };
        form.RestoreLayouts();
        form.show();

        // The start sequence runs once the window is shown, so its boxes stand over it.
        QTimer::singleShot(0, &form, [&] {
            if (!life.Start()) {
                form.close();
                return;
            }
            if (options->Demo) {
                auto* local = dynamic_cast<TLocalDataSource*>(life.LocalDataSource());
                if (local != nullptr) {
                    demo =
                        std::make_unique<TDemoRun>(*env.Controller, *local, form, ptyPath,
                                                   hubServes ? &demoHub : nullptr, *env.Settings);
                    if (!demo->Start()) {
                        std::cerr << "zonari: cannot open the demo line " << ptyPath << std::endl;
                    }
                }
            }
            selectAll.SelectNow();
        });
        if (!options->Screenshot.empty()) {
            const QString file = QString::fromStdString(options->Screenshot);
            QTimer::singleShot(static_cast<int>(options->AfterSeconds * 1000), &form, [&, file] {
                QPixmap picture;
                if (options->Window == "devices") {
                    // The device information window as the menu opens it, over the main one.
                    TfrmDeviceInfo devices(&form, *env.Controller, *env.Settings);
                    devices.Fill();
                    devices.show();
                    QApplication::processEvents();
                    picture = devices.grab();
                } else if (options->Window == "zones") {
                    // The zone selection window as Ctrl+F opens it, everything unfolded.
                    TDeviceTreeFormServices none;
                    TDeviceTreeForm zones(*env.Controller, lang.MainLangDispatcher(), *env.Settings,
                                          none, &form);
                    zones.show();
                    zones.Tree().SetAllExpanded(true);
                    QApplication::processEvents();
                    picture = zones.grab();
                    // What the picture shows, for checks that read text rather than pixels.
                    std::cout << ZoneTreeText(zones.Tree(), *zones.Model()).toStdString()
                              << std::flush;
                } else if (options->Window == "trends") {
                    ShowTrendPane(form);
                    QApplication::processEvents();
                    picture = form.grab();
                } else {
                    picture = form.grab();
                    // Where the loop rows' titles are drawn and what they say.
                    std::cout << LoopRowsText(form).toStdString() << std::flush;
                }
                if (!picture.save(file, "PNG")) {
                    std::cerr << "zonari: cannot write " << options->Screenshot << std::endl;
                    exitCode = 1;
                }
                form.close();
            });
        }
        if (options->Seconds > 0) {
            QTimer::singleShot(static_cast<int>(options->Seconds * 1000), &form,
                               [&form] { form.close(); });
        }
        const int loopCode = app.exec();
        if (exitCode == 0) {
            exitCode = loopCode;
        }
        form.OnClose(); // a loop ended by a signal has not closed the window
        life.Destroy([&form] { form.SaveLayout(); });
        sim.Stop();
    }
    if (!demoHome.empty()) {
        std::error_code ec;
        fs::remove_all(demoHome, ec);
    }
    return exitCode;
}
