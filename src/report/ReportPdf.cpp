#include "report/ReportPdf.h"

#include "report/ReportHtml.h"
#include "report/ReportTexts.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

bool WriteReportPdf(const TServiceReport& report, const std::string& path, std::string& error,
                    const TSnapshotComparison* changes) {
    return WriteHtmlPdf(ReportHtml(report, changes),
                        ReportText(EReportText::Title) + ": " + report.Site, path, error);
}

bool WriteHtmlPdf(const std::string& html, const std::string& title, const std::string& path,
                  std::string& error) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        error = "a PDF needs a QGuiApplication";
        return false;
    }
    const QString file = QString::fromStdString(path);
    {
        // QPdfWriter says nothing when it cannot open its file: try it first.
        QFile probe(file);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error = "cannot write " + path + ": " + probe.errorString().toStdString();
            return false;
        }
    }
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setResolution(300);
    writer.setTitle(QString::fromStdString(title));
    writer.setCreator(QStringLiteral("Zonari"));

    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    document.setDefaultFont(font);
    document.setHtml(QString::fromStdString(html));
    document.print(&writer);
    if (QFile(file).size() == 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
