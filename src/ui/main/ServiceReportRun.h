#pragma once
// The service report from the main window: every element of the shown devices read once,
// then the report written where the user chose, as PDF when the name ends in ".pdf" and
// as CSV otherwise. The reading tells its progress and can be cancelled. The run is kept
// as a snapshot of the site (its lines), and a PDF opens with the changes since the site's
// last snapshot.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDevice;
class TDeviceController;
class TDeviceElement;
class TElementReading;
class TIniSettings;
class TLostDeviceLog;

class TServiceReportRun {
public:
    // snapshotsFolder: where the sites' snapshot folders are; empty: SnapshotsFolder().
    TServiceReportRun(TDeviceController& controller, TIniSettings& settings,
                      std::string snapshotsFolder = {});
    ~TServiceReportRun();
    TServiceReportRun(const TServiceReportRun&) = delete;
    TServiceReportRun& operator=(const TServiceReportRun&) = delete;

    // The devices the elements belong to, each once, in the order of the elements.
    static std::vector<TDevice*> DevicesOf(const std::vector<TDeviceElement*>& elements);
    // The site the devices make: the lines they are on, by name, in order.
    static std::string SiteOf(const std::vector<TDevice*>& devices);
    // The devices of the report: those of the elements, and the devices on the same lines
    // that sit in their firmware loader (they have no elements to show), in tree order.
    static std::vector<TDevice*> ReportDevicesOf(const std::vector<TDeviceElement*>& elements);

    // Told as the elements are read: how many of how many.
    std::function<void(std::size_t done, std::size_t total)> OnProgress;
    // Told when the reading is over and the file is being written.
    std::function<void()> OnWriting;

    // Reads, then writes; done is told once with an empty text, or with what went wrong.
    void Start(std::vector<TDevice*> devices, std::string path,
               std::function<void(const std::string& error)> done);
    // Stops the reading (no more commands go out for it); nothing is written and done is
    // not told.
    void Cancel();
    bool Running() const;

private:
    void Write();

    TDeviceController& FController;
    TIniSettings& FSettings;
    std::unique_ptr<TElementReading> FReading;
    std::unique_ptr<TLostDeviceLog> FLost;
    std::vector<TDevice*> FDevices;
    std::string FSnapshotsFolder;
    std::string FPath;
    std::function<void(const std::string&)> FDone;
};
