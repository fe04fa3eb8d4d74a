#pragma once
// A small line built in code, so the tests do not depend on the shipped scenarios.

#include "SimScenario.h"

inline TSimScenario SimTestScenario() {
    TSimScenario s;
    s.FName = "test";
    s.FLine.FWireTime = false;

    TSimDevice panel;
    panel.FAddress = 1;
    panel.FType = 0;
    panel.FVersion = 205;
    panel.FSubVersion = 3;
    panel.FMonitorVersion = 12;
    panel.FConfigVersion = 310;
    panel.FConfigMinVersion = 300;
    TSimElement loop;
    loop.FId = 1;
    loop.FStates = {0x10, 0x02};
    loop.FCounter = 42;
    loop.FAdc = 512;
    loop.FResistance = 70000;
    loop.FText = "Hall";
    loop.FRelayStates = {1};
    loop.FReaderFlags = 6;
    loop.FReaderStates = {25};
    TSimElement lost;
    lost.FId = 2;
    lost.FNoContact = true;
    TSimElement dynamic;
    dynamic.FId = 3;
    dynamic.FLoopType = 81;
    dynamic.FLoopTypeVersion = 150;
    dynamic.F87[3] = TSimTaggedValue::Fixed(12.5);
    dynamic.F87[4] = TSimTaggedValue::Integer(-1);
    dynamic.F87[5] = TSimTaggedValue::Text("ab");
    dynamic.F87[7] = TSimTaggedValue::Marker(253);
    TSimParam57 ten;
    ten.FNumber = 10000;
    dynamic.F57[4] = ten;
    TSimElement unconfigured;
    unconfigured.FId = 4;
    unconfigured.FLoopType = 0;
    panel.FElements = {loop, lost, dynamic, unconfigured};
    s.FDevices.push_back(panel);

    TSimDevice old;
    old.FAddress = 6;
    old.FType = 6;
    old.FVersion = 103;
    old.FVersionBytes = 1;
    s.FDevices.push_back(old);

    TSimDevice loader;
    loader.FAddress = 7;
    loader.FType = 11;
    loader.FVersion = 101;
    loader.FInLoader = true;
    s.FDevices.push_back(loader);

    TSimDevice clockless;
    clockless.FAddress = 8;
    clockless.FType = 3;
    clockless.FVersion = 110;
    clockless.FClockSet = false;
    s.FDevices.push_back(clockless);

    TSimDevice relayTarget;
    relayTarget.FAddress = 9;
    relayTarget.FType = 14;
    relayTarget.FVersion = 110;
    s.FDevices.push_back(relayTarget);
    return s;
}
