#pragma once
// The changes between two visits, written like the report: as a table (its caption "Changes
// since DATE"), as text, CSV, JSON, a table for the report's PDF, and a PDF of their own.

#include "report/ReportTable.h"
#include "report/SnapshotCompare.h"
#include "report/TablesPdf.h"

#include <string>

// The caption: "Changes since 2026-03-01 10:15:00".
std::string ComparisonCaption(const TSnapshotComparison& comparison);
std::string SnapshotChangeText(ESnapshotChange kind);
// Change, path, object, what, before, now.
TReportTable ComparisonTable(const TSnapshotComparison& comparison);

std::string ComparisonPlainText(const TSnapshotComparison& comparison);
std::string ComparisonCsv(const TSnapshotComparison& comparison);
// One JSON object: site, the two times and the changes with their kinds' names.
std::string ComparisonJson(const TSnapshotComparison& comparison);
// The table as the PDF writer draws it: the note that nothing changed in place of no rows.
TReportPdfTable ComparisonPdfTable(const TSnapshotComparison& comparison);
// False, with the reason in `error`, when the file cannot be written.
bool WriteComparisonPdf(const TSnapshotComparison& comparison, const std::string& path,
                        std::string& error);
