/*
 * TFakeLineSession overrides the port hooks of TRSSession. InitPort and ClosePortFile switch an
 * open flag. WriteRead checks each sealed request with DeviceFrames::CheckRequest, records it in
 * clear, lets the addressed TFakeDevice react to the command, and builds the reply with the
 * request's own mask and scrambling. Devices, keys and the write log are guarded by mutex M, and
 * tests reach the devices through Device and WithDevices.
 */
#pragma once
// A line session whose port is a set of simulated devices in memory: lets the engine's
// rules be checked with exact control over who answers what. The real line is exercised
// against velta-sim in the integration tests.

#include "DeviceFrames.h"
#include "line/CommVeltaAbstract.h"
#include "line/LineFrames.h"
#include "line/RSSForm.h"
#include "line/rssess.h"
#include "support/PumpEvents.h"

#include <QCoreApplication>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

// Holds the state of one simulated device. WriteRead updates its counters and event queue as
// requests arrive.
struct TFakeDevice {
    std::uint16_t Type = 1;
    std::uint16_t Version = 110;
    // A silent device still has its request logged but never answers.
    bool Silent = false;
    // While this is set, a type query (13) is answered with code 10 instead of type and version.
    bool InLoader = false;
    int PollAnswerCode = 2;          // answer code to a poll without an event
    std::deque<TStringBytes> Events; // answer code and data of pending events
    int Receipts = 0;
    int Polls = 0;
    std::map<int, int> Commands; // command code -> requests seen
};

class TFakeLineSession : public TRSSession {
public:
    // Sets both timeouts to 5 and the start timeout, confirmation and session pauses to 0, so
    // waits on silent devices stay short.
    explicit TFakeLineSession(TRSSFORM* form) : TRSSession(form) {
        TRSSessionSettings s = GetSettings();
        s.TimeoutConstant = 5;
        s.CmdTimeoutConstant = 5;
        s.StartTimeOut = 0;
        s.tmCONFIRMATION = 0;
        s.PauseFromSession = 0;
        SetSettings(s);
    }
    // Stop runs here while the overrides and this class's members still exist; the base destructor
    // would run only after they are gone.
    ~TFakeLineSession() override { Stop(); }

    std::mutex M;
    std::map<int, TFakeDevice> Devices;
    // Holds the keys the simulated devices use. CheckRequest unscrambles with them, and a set-key
    // request (17) updates them.
    TSessionKeys DeviceKeys;
    // When set, opening fails, and each WriteRead closes the port and reports failure.
    bool PortBroken = false;
    int OpenCount = 0;
    std::vector<TStringBytes> Written; // every request in clear, as the devices saw it
    std::vector<std::chrono::steady_clock::time_point> WrittenAt; // when each went out

    // Returns a copy taken under the lock. Using operator[] adds a default device for an unknown
    // address.
    TFakeDevice Device(int addr) {
        std::lock_guard lock(M);
        return Devices[addr];
    }
    template <class F> void WithDevices(F&& f) {
        std::lock_guard lock(M);
        f(Devices);
    }

protected:
    bool InitPort() override {
        std::lock_guard lock(M);
        ++OpenCount;
        // Every attempt is counted, including failed ones; the port is open unless PortBroken is
        // set.
        FOpen = !PortBroken;
        return FOpen;
    }
    void ClosePortFile() override {
        std::lock_guard lock(M);
        FOpen = false;
    }
    bool PortUnusable() override {
        std::lock_guard lock(M);
        return !FOpen;
    }
    int PortError() const override { return 5; }
    bool WriteRead(const LineFrames::TSealedRequest& request, const TCommTimeouts& timeouts,
                   bool awaitAnswer, std::vector<std::uint8_t>& received) override {
        received.clear();
        std::unique_lock lock(M);
        if (PortBroken) {
            FOpen = false;
            return false;
        }
        auto wire = request.Wire.AsBytes();
        // A request that fails the device-side checks is dropped: true is returned with nothing
        // received.
        auto rq = DeviceFrames::CheckRequest(wire, DeviceKeys);
        if (rq.Result != DeviceFrames::RC_OK) {
            return true;
        }
        // Written and WrittenAt grow together, one entry per accepted request.
        Written.push_back(rq.Frame);
        WrittenAt.push_back(std::chrono::steady_clock::now());
        auto it = Devices.find(rq.Address);
        TStringBytes codeAndData;
        if (it == Devices.end() || it->second.Silent) {
            // The lock is released before sleeping, so tests are not held off M for the whole read
            // timeout.
            lock.unlock();
            if (awaitAnswer) {
                // Nobody answers: the read waits its timeout.
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(timeouts.ReadTotalTimeoutConstant));
            }
            return true;
        }
        TFakeDevice& d = it->second;
        ++d.Commands[rq.Command];
        // Command 1 is the poll, 3 the receipt, 13 the type query, 83 the loader query and 17
        // set-key. Any other command is answered with its code plus one.
        switch (rq.Command) {
        case 1:
            ++d.Polls;
            // A poll reports the front event without removing it, and only a receipt pops it, so
            // an event without a receipt is reported again on the next poll.
            if (!d.Events.empty()) {
                codeAndData = d.Events.front();
            } else {
                codeAndData = TStringBytes{static_cast<std::uint8_t>(d.PollAnswerCode), 0, 0};
            }
            break;
        case 3:
            ++d.Receipts;
            if (!d.Events.empty()) {
                d.Events.pop_front();
            }
            // A receipt never gets an answer, even when one is awaited.
            return true;
        case 13:
            if (d.InLoader) {
                codeAndData = TStringBytes{10, 0, 0};
            } else {
                // Answer code 0, then the type, then the version low byte first.
                codeAndData = TStringBytes{0, static_cast<std::uint8_t>(d.Type),
                                           static_cast<std::uint8_t>(d.Version & 0xFF),
                                           static_cast<std::uint8_t>(d.Version >> 8)};
            }
            break;
        case 83:
            codeAndData = TStringBytes{84, static_cast<std::uint8_t>(d.Type),
                                       static_cast<std::uint8_t>(d.Version)};
            break;
        case 17:
            codeAndData = TStringBytes{18, rq.Data[1], 0};
            // The new key applies to this device's later requests; this answer still uses the mask
            // of the request that carried it.
            DeviceKeys.Set(rq.Address, rq.Data[1]);
            break;
        default:
            codeAndData = TStringBytes{static_cast<std::uint8_t>(rq.Command + 1), 0, 0};
            break;
        }
        // The device state has already changed even when no answer is read.
        if (!awaitAnswer) {
            return true;
        }
        const TStringBytes answer =
            DeviceFrames::BuildAnswer(rq.Address, codeAndData, rq.Mask, rq.Scrambled);
        received = answer.AsBytes();
        return true;
    }

private:
    bool FOpen = false;
};
