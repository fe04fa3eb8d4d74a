#pragma once
// A transport that hands every call to another one: a test or a benchmark derives from it
// and overrides only the calls it watches or bends.

#include "line/CommVeltaAbstract.h"

class TPortWrapper : public TCommVeltaAbstract {
public:
    explicit TPortWrapper(TCommVeltaAbstract& port) : P(port) {}

    bool Send() override { return P.Send(); }
    bool Recv() override { return P.Recv(); }
    void ClosePortFileHandle() override { P.ClosePortFileHandle(); }
    bool IsInvalidHandleValue() const override { return P.IsInvalidHandleValue(); }
    bool CreateFile() override { return P.CreateFile(); }
    bool GetCommState(TPortDC& dc) override { return P.GetCommState(dc); }
    bool SetCommState(const TPortDC& dc) override { return P.SetCommState(dc); }
    bool GetCommTimeOuts(TCommTimeouts& t) override { return P.GetCommTimeOuts(t); }
    bool SetCommTimeOuts(const TCommTimeouts& t) override { return P.SetCommTimeOuts(t); }
    bool SetupComm(std::uint32_t in, std::uint32_t out) override { return P.SetupComm(in, out); }
    bool EscapeCommFunction(ECommFunction f) override { return P.EscapeCommFunction(f); }
    bool PurgeComm(std::uint32_t flags) override { return P.PurgeComm(flags); }
    bool WriteFile(const std::uint8_t* b, std::size_t n, std::size_t& w) override {
        return P.WriteFile(b, n, w);
    }
    bool ReadFile(std::uint8_t* b, std::size_t n, std::size_t& r) override {
        return P.ReadFile(b, n, r);
    }
    bool ClearCommError(TCommStatus& s) override { return P.ClearCommError(s); }
    bool DrainOutput() override { return P.DrainOutput(); }
    bool SwitchesDirectionItself() const override { return P.SwitchesDirectionItself(); }
    bool MayEchoOwnFrame() const override { return P.MayEchoOwnFrame(); }

protected:
    TCommVeltaAbstract& P;
};
