/*
 * Tests how the manual's file is picked: ManualFileNameFor gives a file name for language 1 and
 * language 2 and an empty name for any other number, and ChooseManualPath takes the Russian path,
 * the active language and an existence check. The check lambda records each path it is asked
 * about, so the test can confirm that only the other language's file is looked up and the Russian
 * path is returned when that file is absent.
 */
#include "ui/main/ManualFile.h"

#include "ui/main/MainForm.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(ManualFile, RussianNameIsTheOneTheProgramLooksFor) {
    EXPECT_EQ(ManualFileNameFor(1), TMainForm::ManualFileName);
    EXPECT_EQ(ManualFileNameFor(2), "zonari-manual-en.pdf");
    EXPECT_EQ(ManualFileNameFor(3), "");
    EXPECT_EQ(ManualFileNameFor(0), "");
}

// Language 2 gets the English file only when it is present; every other case, even with no file at
// all, falls back to the Russian path.
TEST(ManualFile, ActiveLanguageFileWhenPresentElseRussian) {
    const std::string russian = "/opt/zonari/Doc/zonari-manual.pdf";
    const std::string english = "/opt/zonari/Doc/zonari-manual-en.pdf";
    struct Case {
        int language;
        std::set<std::string> present;
        std::string expected;
    };
    const Case cases[] = {
        {1, {russian, english}, russian},
        {2, {russian, english}, english},
        {2, {english}, english},
        {2, {russian}, russian},
        {2, {}, russian},
        {1, {english}, russian},
        {3, {russian, english}, russian},
        {0, {russian, english}, russian},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        const auto exists = [&](const std::string& path) {
            asked.push_back(path);
            return c.present.count(path) > 0;
        };
        EXPECT_EQ(ChooseManualPath(russian, c.language, exists), c.expected)
            << "language " << c.language << ", files " << c.present.size();
        // The Russian path is never passed to the existence check.
        for (const std::string& path : asked) {
            EXPECT_NE(path, russian) << "the Russian file is the caller's to check";
        }
    }
}

} // namespace
