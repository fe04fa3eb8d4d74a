#pragma once
// The report's captions: from the text catalogue's container "TServiceReport" by key, with
// the built-in Russian text while the language file has none.

#include <string>

inline constexpr const char* ReportContainerName = "TServiceReport";

enum class EReportText {
    Title,
    Site,
    Created,
    Program,
    Devices,
    Elements,
    Attention,
    NothingToNote,
    LostDuringRun,
    LineQuality,
    ColPath,
    ColAddress,
    ColType,
    ColName,
    ColVersion,
    ColSubVersion,
    ColConfig,
    ColConfigMin,
    ColMonitor,
    ColLost,
    ColElement,
    ColElementType,
    ColState,
    ColParam,
    ColValue,
    ColKind,
    ColObject,
    ColDetail,
    ColTime,
    ColFoundAgain,
    KindStateNotNormal,
    KindDusty,
    KindSensorFault,
    KindDeviceLost,
    KindLineQuality,
    KindInLoader,
    LostNow,
    LostAndFound,
    InLoader,
    Yes,
    No,
    DustLimit,
    MenuItem,
    QualityPolls,
    QualityMisses,
    QualityCrcErrors,
    QualityLatencyMean,
    QualityLatencyMax,
    QualityLost,
    QualityBusy,
    QualityPollRate,
    QualityNoCounters,
    QualityMissRatio,
    QualityCrcRatio,
    QualityLostTimes,
};

std::string ReportText(EReportText text);
// The catalogue key of a text ("report_title"), for the language file.
const char* ReportTextKey(EReportText text);
