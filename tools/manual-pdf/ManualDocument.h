#pragma once
// The manual as one printable document: the Markdown chapters in their order, each
// chapter starting on a new page, then written to an A4 PDF behind a title page that
// lists the chapters with the page each begins on. Every page but the title page carries
// its number at the foot.

#include <QString>
#include <QStringList>

struct TManualTexts {
    QString Title;    // large, on the title page and in the PDF's properties
    QString Subtitle; // below the title (program and version)
    QString Contents; // the heading of the chapter list
};

// Reads the chapter files (UTF-8 Markdown); false with `error` set when one cannot be read.
bool ReadChapters(const QStringList& files, QStringList& chapters, QString& error);

// Writes the PDF; false with `error` set when the file cannot be written.
bool WriteManualPdf(const QStringList& chapters, const TManualTexts& texts,
                    const QString& outputPath, QString& error);
