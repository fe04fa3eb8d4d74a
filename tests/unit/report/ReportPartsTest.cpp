// The parts of the report that need no line: which state texts call for attention, the
// dustiness limit from the settings file, and the CSV's quoting and layout.

#include "report/ReportCsv.h"
#include "report/ReportSettings.h"
#include "report/ReportTexts.h"
#include "report/StateKinds.h"
#include "support/DataPaths.h"
#include "support/FileContent.h"
#include "support/LangDataModule.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The attributes of a state are read in the file's order, all of them.
TStateTables Tables() {
    TStateTables tables;
    // Both groups hold a state named "Норма": it is info in the first group and fault in the
    // second, and the НОРМА case below depends on that. A failed load is reported here without
    // stopping the test.
    EXPECT_TRUE(tables.LoadFromXml(R"(<velta_description><status_items>
      <status_shleifs>
        <state number="1" name="Взят" state="1" color="0.160.0" tree="1" priority="20" event="1" type="info" longstatus="-"/>
        <state number="6" name="Обрыв" state="6" color="200.160.0" tree="1" priority="60" event="1" type="fault" longstatus="-"/>
        <state number="5" name="Внимание" state="5" color="255.140.0" tree="1" priority="80" event="1" type="alarm" longstatus="-"/>
        <state number="9" name="Норма" state="1" color="0.160.0" tree="1" priority="5" event="1" type="info" longstatus="-"/>
      </status_shleifs>
      <status_outkeys>
        <state number="2" name="Выключено" state="2" color="128.128.128" tree="1" priority="10" event="1" type="info" longstatus="-"/>
        <state number="9" name="Норма" state="6" color="200.0.0" tree="1" priority="60" event="1" type="fault" longstatus="-"/>
      </status_outkeys>
    </status_items></velta_description>)"));
    return tables;
}

TEST(StateKinds, JudgeEveryStateOfTheText) {
    const TStateTables tables = Tables();
    // Stops the test here if nothing was loaded, so the cases below do not fail only because the
    // tables are empty.
    ASSERT_FALSE(tables.Groups().empty());
    // Every text below is judged against this one set of tables. "ВЗЯТ" and "взят" give the same
    // kind, so the state names are matched regardless of case.
    const TStateKinds kinds(tables);
    struct TCase {
        const char* Text;
        EStateKind Kind;
    } const cases[] = {
        {"ВЗЯТ", EStateKind::Normal},
        {"взят", EStateKind::Normal},
        {"ВЫКЛЮЧЕНО", EStateKind::Normal},
        {"ОБРЫВ", EStateKind::Attention},
        {"ВНИМАНИЕ", EStateKind::Attention},
        // A combined state: one fault among news is enough.
        {"ВЗЯТ, ОБРЫВ", EStateKind::Attention},
        {"ВЗЯТ, ВЫКЛЮЧЕНО", EStateKind::Normal},
        // A name that is a fault in any group counts as one.
        {"НОРМА", EStateKind::Attention},
        // Values that are no states.
        {"507", EStateKind::NotAState},
        {"ВЗЯТ, 507", EStateKind::NotAState},
        {"", EStateKind::NotAState},
        {"Не поддерживается", EStateKind::NotAState},
    };
    // Each failure prints its text, because several cases expect the same kind and would otherwise
    // look alike.
    for (const TCase& c : cases) {
        EXPECT_EQ(kinds.Of(c.Text), c.Kind) << c.Text;
    }
}

// The cases show the accepted range: 0 and 100 are taken and 101 and -1 are not, so both ends are
// included. A comma works as the decimal point, while an empty value or trailing characters such
// as "5x" give the default.
TEST(ReportSettings, DustinessLimitFromTheSettingsFile) {
    const TTempFolder temp;
    const auto ini = temp.Path() / "zonari.ini";
    // The file has not been written yet, so a path in a fresh temporary folder checks the fallback
    // when the file is missing.
    EXPECT_EQ(ReadDustinessLimit(ini.string()), DefaultDustinessLimit) << "no file";
    struct TCase {
        const char* Value;
        double Limit;
    } const cases[] = {
        {"55", 55},
        {"42.5", 42.5},
        {"42,5", 42.5},
        {"0", 0},
        {"100", 100},
        {"101", DefaultDustinessLimit},
        {"-1", DefaultDustinessLimit},
        {"much", DefaultDustinessLimit},
        {"", DefaultDustinessLimit},
        {"5x", DefaultDustinessLimit},
    };
    // Each case overwrites the whole file. A [MAIN] section comes before [Report] and every line
    // ends in CR LF, so the key has to be found in its own section among others.
    for (const TCase& c : cases) {
        WriteWholeFile(ini, std::string("[MAIN]\r\nSaveState=1\r\n[Report]\r\nDustinessLimit=") +
                                c.Value + "\r\n");
        EXPECT_EQ(ReadDustinessLimit(ini.string()), c.Limit) << c.Value;
    }
}

TEST(ReportCsv, QuotesWhatWouldSplitAFieldAndEndsRecordsWithCrLf) {
    TServiceReport report;
    // The semicolon and the quotes would break the field, so it must come out quoted, with each
    // inner quote doubled.
    report.Site = "Site; \"north\" wing";
    report.Created = "2026-12-13 10:00:00";
    report.ProgramVersion = "0.1.0";
    TReportDevice device;
    device.Path = "/0/1/5";
    device.Address = 5;
    device.Type = 4;
    // The newline inside the name must stay a bare LF inside quotes. The CR LF scan below checks
    // this.
    device.Name = "Блок\nреле";
    device.Version = "1.10";
    // It is written as "3.12" in the device row: the number divided by 100, with two decimals.
    device.ConfigVersion = 312;
    report.Devices.push_back(device);
    report.Attention.push_back(
        {EReportAttention::DeviceLost, "/0/1/5", "Блок", ReportText(EReportText::LostNow)});
    const std::string csv = ReportCsv(report);
    // The file starts with the UTF-8 byte-order mark, and the checks below skip these three bytes.
    ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    // The first record is the text between the mark and the first CR LF: the title, then ";", then
    // the quoted site with its doubled quotes.
    EXPECT_EQ(csv.substr(3, csv.find("\r\n") - 3),
              ReportText(EReportText::Title) + ";\"Site; \"\"north\"\" wing\"");
    // The row is searched as a whole record, from the CR LF before it to the one after it, so both
    // the empty fields and the field order are fixed.
    EXPECT_NE(csv.find("\r\n/0/1/5;5;4;\"Блок\nреле\";1.10;;3.12;;;" + ReportText(EReportText::No) +
                       "\r\n"),
              std::string::npos)
        << csv;
    // Every line break outside quotes is CR LF.
    bool quoted = false;
    // A doubled quote flips the flag twice and leaves it unchanged, so only a newline outside a
    // quoted field is checked. The ASSERT keeps i - 1 from wrapping below zero.
    for (std::size_t i = 0; i < csv.size(); ++i) {
        if (csv[i] == '"') {
            quoted = !quoted;
        } else if (csv[i] == '\n' && !quoted) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(csv[i - 1], '\r') << i;
        }
    }
    // The line-quality table appears only when there are figures.
    EXPECT_EQ(csv.find(ReportText(EReportText::LineQuality)), std::string::npos);
    // The two entries name different figures. The header takes polls, then misses, in the order
    // they first appear, and the second entry gets an empty polls field. The expected rows end
    // after the last figure, so the third member of an entry is not written in this table.
    report.LineQuality =
        std::vector<TReportQualityEntry>{{"/0/1", {{"polls", "120"}, {"misses", "3"}}, ""},
                                         {"/0/1/5", {{"misses", "2"}}, "2 misses"}};
    const std::string withQuality = ReportCsv(report);
    EXPECT_NE(withQuality.find(ReportText(EReportText::LineQuality) + "\r\n" +
                               ReportText(EReportText::ColPath) +
                               ";polls;misses\r\n/0/1;120;3\r\n/0/1/5;;2\r\n"),
              std::string::npos)
        << withQuality;
}

} // namespace

namespace {

// The language file gives every caption of the report in English, and its Russian is the
// built-in text.
TEST(ReportTexts, TheLanguageFileTranslatesEveryText) {
    // The trailing slash is part of the folder string handed to the language module.
    const std::string folder = (SourceFolder() / "data" / "lang").string() + "/";
    // The count depends on SaveComparisonPdf being the last enumerator and on the enumerators
    // running from 0 with no gaps.
    constexpr int count = static_cast<int>(EReportText::SaveComparisonPdf) + 1;
    std::vector<std::string> builtIn;
    // With no language module loaded, ReportText gives the built-in texts, which are gathered here
    // as the reference.
    TLangDataModule::ReleaseInstance();
    for (int i = 0; i < count; ++i) {
        builtIn.push_back(ReportText(static_cast<EReportText>(i)));
    }
    // Under language 1, every text must equal its built-in text.
    TLangDataModule::CreateInstance(folder, 1);
    for (int i = 0; i < count; ++i) {
        const auto text = static_cast<EReportText>(i);
        EXPECT_EQ(ReportText(text), builtIn[i]) << ReportTextKey(text);
    }
    // Under language 2, every text must be present and differ from the built-in one. That catches
    // a key missing from the file.
    TLangDataModule::CreateInstance(folder, 2);
    for (int i = 0; i < count; ++i) {
        const auto text = static_cast<EReportText>(i);
        const std::string english = ReportText(text);
        EXPECT_FALSE(english.empty()) << ReportTextKey(text);
        EXPECT_NE(english, builtIn[i]) << ReportTextKey(text);
    }
    // Releasing the module lets later tests see the built-in texts again.
    TLangDataModule::ReleaseInstance();
}

} // namespace
