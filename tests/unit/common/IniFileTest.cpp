/*
 * Tests the INI layer at three levels: TIniDocument parses and edits text in memory, TIniFile
 * reads and writes a file on disk, and CConfigFile and CVeltaConfig add read-only handling and
 * typed settings. The document tests pin down lookup in the style of the Windows profile functions
 * and byte-exact round trips. The file tests cover missing files, batches written together or not
 * at all, integer parsing, concurrent writers and keeping the file's code page.
 */
#include "common/IniFile.h"

#include "common/CodePage.h"
#include "common/ConfigFile.h"
#include "common/IniDocument.h"
#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A hand-edited file with the things the Windows profile functions tolerate.
const char* const HandEdited = "; comment before any section\r\n"
                               "orphan=not in a section\r\n"
                               "[Path]\r\n"
                               "  LangLocation  =  ..\\Texts\\  \r\n"
                               "LangLocationType=static\r\n"
                               "langlocation=second one loses\r\n"
                               "Quoted=\"  padded  \"\r\n"
                               "Single='x'\r\n"
                               "Unbalanced=\"x\r\n"
                               "Inline=a ; not a comment\r\n"
                               "Empty=\r\n"
                               "no equals sign here\r\n"
                               "=value without key\r\n"
                               "Eq=a=b\r\n"
                               ";Commented=1\r\n"
                               "   [ Language ]   trailing text\r\n"
                               "ActiveLanguage=2\r\n"
                               "[PATH]\r\n"
                               "Hidden=the first section wins\r\n"
                               "[Unclosed\r\n"
                               "K=v\r\n";

// Lines before any section, lines without '=', an empty key and lines starting with ';' give no
// entry. Blanks around keys, values and bracketed names are trimmed, one pair of matching quotes
// is stripped, and an inline ';' stays in the value. Text after ']' is ignored, and "[Unclosed"
// still opens a section. Names match without regard to case and the first occurrence wins, which
// shadows "langlocation" and the second [PATH].
TEST(IniDocument, ReadsHandEditedFilesLikeTheProfileFunctions) {
    const TIniDocument d(HandEdited);
    struct TCase {
        const char* Section;
        const char* Key;
        std::optional<std::string> Value;
    };
    const TCase cases[] = {
        {"Path", "LangLocation", "..\\Texts\\"},
        {"path", "LANGLOCATION", "..\\Texts\\"},
        {"Path", "LangLocationType", "static"},
        {"Path", "Quoted", "  padded  "},
        {"Path", "Single", "x"},
        {"Path", "Unbalanced", "\"x"},
        {"Path", "Inline", "a ; not a comment"},
        {"Path", "Empty", ""},
        {"Path", "no equals sign here", std::nullopt},
        {"Path", "", std::nullopt},
        {"Path", "Eq", "a=b"},
        {"Path", ";Commented", std::nullopt},
        {"Path", "Commented", std::nullopt},
        {"Path", "Hidden", std::nullopt},
        {"Language", "ActiveLanguage", "2"},
        {"Unclosed", "K", "v"},
        {"", "orphan", std::nullopt},
        {"Missing", "K", std::nullopt},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(d.Value(c.Section, c.Key), c.Value) << c.Section << "/" << c.Key;
    }
    // Each section is listed once, in file order and in the spelling of its first occurrence; the
    // duplicate [PATH] adds nothing.
    EXPECT_EQ(d.Sections(), (std::vector<std::string>{"Path", "Language", "Unclosed"}));
    // The section is found without regard to case, and only keys that parse are listed, without
    // the shadowed duplicate "langlocation".
    EXPECT_EQ(d.Keys("PATH"),
              (std::vector<std::string>{"LangLocation", "LangLocationType", "Quoted", "Single",
                                        "Unbalanced", "Inline", "Empty", "Eq"}));
    EXPECT_TRUE(d.SectionExists("language"));
    EXPECT_FALSE(d.SectionExists("Lang"));
}

// Parsing keeps every byte, so an unmodified document is written back exactly. No final line break
// is added, leading non-ASCII bytes are kept, and empty text stays empty.
TEST(IniDocument, UntouchedFileIsWrittenBackByteForByte) {
    for (const std::string& text : {std::string(HandEdited), std::string("[a]\nk=v"),
                                    std::string("\xEF\xBB\xBF[a]\nk=v\n"), std::string("")}) {
        EXPECT_EQ(TIniDocument(text).ToText(), text);
    }
}

TEST(IniDocument, WritingKeepsOrderCommentsAndLineEnds) {
    TIniDocument d("; head\r\n[A]\r\nx=1\r\n; keep me\r\n\r\n[B]\r\ny=2\r\n");
    EXPECT_TRUE(d.Write("a", "X", "10")); // existing key: in place, file's spelling kept
    EXPECT_TRUE(d.Write("A", "z", "3"));  // new key: after the last entry of its section
    EXPECT_TRUE(d.Write("C", "w", "4"));  // new section: at the end
    // The comment and blank line after x stay where they were, so z goes straight after x; the new
    // section uses the file's CR LF.
    EXPECT_EQ(d.ToText(), "; head\r\n[A]\r\nx=10\r\nz=3\r\n; keep me\r\n\r\n[B]\r\ny=2\r\n"
                          "[C]\r\nw=4\r\n");
}

TEST(IniDocument, MixedLineEndsAndStrayCarriageReturnsSurvive) {
    // The text mixes CR LF, LF and lone CRs and ends without a break. The round trip must keep
    // every one of them, while x and z still read as ordinary entries.
    const std::string text = "[A]\r\nx=1\n\r\r\n; c\r\ry\r\nz=2";
    TIniDocument d(text);
    EXPECT_EQ(d.ToText(), text);
    EXPECT_EQ(d.Value("A", "x"), "1");
    EXPECT_EQ(d.Value("A", "z"), "2");
    EXPECT_TRUE(d.Write("A", "z", "3")); // the last line keeps having no break
    EXPECT_TRUE(d.Write("A", "w", "4")); // CR LF, the style of the first line break
    EXPECT_EQ(d.ToText(), "[A]\r\nx=1\n\r\r\n; c\r\ry\r\nz=3\r\nw=4\r\n");
}

TEST(IniDocument, DuplicateKeyWriteChangesTheOneThatIsRead) {
    TIniDocument d("[A]\nk=1\nK=2\n");
    EXPECT_TRUE(d.Write("A", "k", "9"));
    // Lookup ignores case and the first copy wins, so writing through "k" changed the copy that
    // "K" reads too.
    EXPECT_EQ(d.Value("A", "K"), "9");
    EXPECT_TRUE(d.DeleteKey("A", "k")); // removes every copy, so nothing older reappears
    EXPECT_FALSE(d.ValueExists("A", "k"));
    EXPECT_EQ(d.ToText(), "[A]\n");
}

TEST(IniDocument, ValuesReadBackExactly) {
    // Written bare, each of these would be changed by the reader's trimming or quote stripping.
    // The trip through ToText and a fresh parse must give each back unchanged, non-ASCII text
    // included.
    for (const std::string value : {"  lead", "trail  ", "\"quoted\"", "'q'", "a;b", "", "Ж \"x"}) {
        TIniDocument d;
        ASSERT_TRUE(d.Write("S", "K", value));
        EXPECT_EQ(TIniDocument(d.ToText()).Value("S", "K"), value) << value;
    }
}

TEST(IniDocument, RefusesWhatWouldChangeTheFileStructure) {
    TIniDocument d("[A]\nk=1\n");
    const std::string before = d.ToText();
    // Each refused write would add lines, break the key=value or [section] syntax, or change the
    // file's encoding. Every refusal must leave the document as it was, which the last check
    // confirms.
    EXPECT_FALSE(d.Write("A", "k", "1\n[Evil]\nx=1"));
    EXPECT_FALSE(d.Write("A", "k", std::string("a\0b", 3)));
    EXPECT_FALSE(d.Write("A", "k", "\xFF")); // would turn the whole file into code page 1251
    EXPECT_FALSE(d.Write("A", "\xC0", "1"));
    EXPECT_FALSE(d.Write("A", "a=b", "1"));
    EXPECT_FALSE(d.Write("A", "[x", "1"));
    EXPECT_FALSE(d.Write("A", ";x", "1"));
    EXPECT_FALSE(d.Write("A", " k", "1"));
    EXPECT_FALSE(d.Write("A", "", "1"));
    EXPECT_FALSE(d.Write("A]", "k", "1"));
    EXPECT_FALSE(d.Write("", "k", "1"));
    EXPECT_FALSE(d.Write("A\r", "k", "1"));
    EXPECT_EQ(d.ToText(), before);
}

TEST(IniDocument, EraseSectionRemovesEveryCopyAndItsLines) {
    // "[a]" matches "A" without regard to case, so both copies go, together with the comment line
    // inside the first; [B] stays.
    TIniDocument d("[A]\nx=1\n;c\n[B]\ny=2\n[a]\nz=3\n");
    EXPECT_TRUE(d.EraseSection("A"));
    EXPECT_EQ(d.ToText(), "[B]\ny=2\n");
    // With nothing left to erase, the call reports false.
    EXPECT_FALSE(d.EraseSection("A"));
}

TEST(IniDocument, Cp1251FileIsReadAsText) {
    // The file's bytes are in code page 1251, and Value converts them to the program's text.
    const TIniDocument d("[Path]\nName=\xCD\xEE\xF0\xEC\xE0\n");
    EXPECT_EQ(d.Value("Path", "Name"), "Норма");
}

TEST(IniFile, ReadsDefaultsFromAMissingFileAndCreatesItOnWrite) {
    TTempFolder tmp;
    TIniFile ini(tmp.File("a.ini"));
    // A missing file reads as empty, so every lookup gives its default.
    EXPECT_EQ(ini.ReadString("S", "K", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("S", "K", 7), 7);
    EXPECT_TRUE(ini.WriteInteger("S", "K", -12));
    EXPECT_TRUE(ini.WriteString("S", "T", "Текст"));
    // A second TIniFile reads the value from disk, and its lookup ignores case.
    EXPECT_EQ(TIniFile(tmp.File("a.ini")).ReadInteger("s", "k", 0), -12);
    // A file created from nothing uses LF line breaks and keeps its sections and keys in the order
    // they were written.
    EXPECT_EQ(ReadWholeFile(tmp.File("a.ini")), "[S]\nK=-12\nT=Текст\n");
    EXPECT_TRUE(ini.DeleteKey("S", "K"));
    // Deleting a key that is already gone still reports success.
    EXPECT_TRUE(ini.DeleteKey("S", "K"));
    EXPECT_EQ(ini.ReadSection("S"), std::vector<std::string>{"T"});
}

TEST(IniFile, SeveralValuesAreWrittenTogetherOrNotAtAll) {
    TTempFolder tmp;
    TIniFile ini(tmp.File("a.ini"));
    ASSERT_TRUE(ini.WriteString("S", "B", "old"));
    EXPECT_TRUE(ini.WriteStrings("S", {{"A", "1"}, {"B", "2"}, {"C", "3"}}));
    // B is updated where it stands; A and C are appended in the order given.
    EXPECT_EQ(ReadWholeFile(tmp.File("a.ini")), "[S]\nB=2\nA=1\nC=3\n");
    // A key the file cannot hold refuses the whole write.
    EXPECT_FALSE(ini.WriteStrings("S", {{"A", "9"}, {"=bad", "1"}}));
    // The refused batch left A at its earlier value, so no key of that batch was written.
    EXPECT_EQ(ini.ReadString("S", "A", ""), "1");
}

TEST(IniFile, IntegerTexts) {
    // Blanks around the number, a leading sign, and the 0x and $ hex prefixes are accepted.
    // Trailing text, a lone or doubled sign, and values outside the int range give no value. The
    // minimum is written as -2147483647 - 1 because 2147483648 does not fit an int literal before
    // negation.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+3", 3},
        {"0x1F", 31},
        {"$ff", 255},
        {"12abc", {}},
        {"", {}},
        {"-", {}},
        {"99999999999", {}},
        {"--1", {}},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(TIniFile::ParseInteger(text), value) << text;
    }
}

TEST(IniFile, WriteFailsWhenTheFolderIsMissingAndLeavesNoTemporaryFiles) {
    TTempFolder tmp;
    TIniFile ini(tmp.File("missing/a.ini"));
    // The missing folder is not created, so the write fails.
    EXPECT_FALSE(ini.WriteString("S", "K", "V"));
    TIniFile good(tmp.File("b.ini"));
    EXPECT_TRUE(good.WriteString("S", "K", "V"));
    // The folder holds only b.ini, so neither write left a temporary file behind here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Folder()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(IniFile, WritesFromSeveralThreadsAreAllKept) {
    TTempFolder tmp;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread has its own TIniFile on the same path and its own section, so a lost update
        // would show as a section with fewer than 25 keys.
        threads.emplace_back([&, t] {
            TIniFile ini(tmp.File("a.ini"));
            for (int i = 0; i < 25; ++i) {
                ini.WriteInteger(std::string("T").append(std::to_string(t)),
                                 std::string("K").append(std::to_string(i)), i);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    TIniFile ini(tmp.File("a.ini"));
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(ini.ReadSection(std::string("T").append(std::to_string(t))).size(), 25u);
    }
}

// Test subclass that takes the base constructors and gives WriteDefaultConfig an empty body.
class TestConfig : public CConfigFile {
public:
    using CConfigFile::CConfigFile;
    void WriteDefaultConfig() override {}
};

TEST(ConfigFile, OpenedReadOnlyNeverWrites) {
    TTempFolder tmp;
    // The second argument opens the configuration read-only. The write then fails, and no file is
    // created.
    TestConfig openedReadOnly(tmp.File("new.ini"), true);
    EXPECT_TRUE(openedReadOnly.readonly());
    EXPECT_FALSE(openedReadOnly.ConfFileExist());
    EXPECT_FALSE(openedReadOnly.WriteString("A", "k", "2"));
    EXPECT_FALSE(std::filesystem::exists(tmp.File("new.ini")));
}

TEST(ConfigFile, WriteProtectedFileIsReadOnly) {
    TTempFolder tmp;
    WriteWholeFile(tmp.File("ro.ini"), "[A]\nk=1\n");
    ::chmod(tmp.File("ro.ini").c_str(), 0444);
    // A process that can still write a 0444 file, such as one run as root, would make the check
    // meaningless, so the test is skipped.
    if (::access(tmp.File("ro.ini").c_str(), W_OK) == 0) {
        GTEST_SKIP() << "running with rights that ignore write protection";
    }
    TestConfig protectedFile(tmp.File("ro.ini"), false);
    EXPECT_TRUE(protectedFile.ConfFileExist());
    // The file's write protection makes the configuration read-only even though false was passed.
    EXPECT_TRUE(protectedFile.readonly());
    EXPECT_FALSE(protectedFile.WriteString("A", "k", "2"));
    EXPECT_EQ(protectedFile.ReadString("A", "k", ""), "1");
}

TEST(ConfigFile, FailedWriteMakesItReadOnlyButABadValueDoesNot) {
    TTempFolder tmp;
    TestConfig config(tmp.File("gone/c.ini"), false);
    EXPECT_FALSE(config.readonly());
    // A value with a line break is refused as invalid, which is not a disk failure, so the
    // configuration stays writable.
    EXPECT_FALSE(config.WriteString("A", "k", "line\nbreak"));
    EXPECT_FALSE(config.readonly());
    EXPECT_FALSE(config.WriteString("A", "k", "v")); // the folder does not exist
    // A write that fails on disk switches the configuration to read-only.
    EXPECT_TRUE(config.readonly());
    std::filesystem::create_directory(tmp.File("gone"));
    EXPECT_FALSE(config.WriteString("A", "k", "v")); // later writes are skipped
    // Once read-only, even a write that could now succeed is skipped, and the file is never
    // created.
    EXPECT_FALSE(std::filesystem::exists(tmp.File("gone/c.ini")));
}

TEST(ConfigFile, WriteSetsFileExistAndClearErasesEverySection) {
    TTempFolder tmp;
    TestConfig config(tmp.File("c.ini"), false);
    EXPECT_FALSE(config.ConfFileExist());
    EXPECT_TRUE(config.WriteString("A", "k", "1"));
    EXPECT_TRUE(config.WriteString("B", "k", "2"));
    EXPECT_TRUE(config.ConfFileExist());
    config.Clear();
    // After Clear no section is left, although two were written.
    EXPECT_TRUE(config.ReadSections().empty());
}

TEST(ConfigFile, CopyFromAnotherFileKeepsOrderAndExistingKeys) {
    TTempFolder tmp;
    WriteWholeFile(tmp.File("src.ini"), "[Path]\nLangLocationType=static\nLangLocation=../T/\n"
                                        "[Language]\nActiveLanguage=2\n");
    WriteWholeFile(tmp.File("dst.ini"), "[Own]\nkeep=1\n[Path]\nLangLocation=old\n");
    CVeltaConfig dst(tmp.File("dst.ini"), false);
    EXPECT_TRUE(dst.WriteFileFromIni(TIniFile(tmp.File("src.ini"))));
    // Keys already in the destination keep their place and take the source's value. Missing keys
    // follow in the source's order, and sections only the destination has, like [Own], stay.
    EXPECT_EQ(ReadWholeFile(tmp.File("dst.ini")),
              "[Own]\nkeep=1\n[Path]\nLangLocation=../T/\nLangLocationType=static\n"
              "[Language]\nActiveLanguage=2\n");
    EXPECT_EQ(dst.ActiveLanguage(), 2);
    EXPECT_EQ(dst.LangLocationType(), "static");

    CVeltaConfig readOnly(tmp.File("dst.ini"), true);
    // A read-only destination refuses the copy.
    EXPECT_FALSE(readOnly.WriteFileFromIni(TIniFile(tmp.File("src.ini"))));
}

// The common configuration file is read by the maker's Windows programs too: a copy keeps
// the code page of its source, the first keys being plain ASCII notwithstanding.
TEST(ConfigFile, CopyKeepsTheCodePageOfItsSource) {
    // The same text is tried as a code page 1251 file and as a file of the program's own text.
    // Each copy must be byte-identical to its source.
    const std::string text = "[Path]\nLangLocationType=static\nLangLocation=../Тексты/\n"
                             "[Language]\nActiveLanguage=2\n";
    for (const std::string& source : {Utf8ToCp1251(text), text}) {
        TTempFolder tmp;
        WriteWholeFile(tmp.File("src.ini"), source);
        CVeltaConfig dst(tmp.File("dst.ini"), false);
        EXPECT_TRUE(dst.WriteFileFromIni(TIniFile(tmp.File("src.ini"))));
        EXPECT_EQ(ReadWholeFile(tmp.File("dst.ini")), source);
        // Whatever the file's code page, LangLocation reads back as the same text.
        EXPECT_EQ(dst.LangLocation(), "../Тексты/");
    }
}

TEST(IniFile, WritesKeepTheCodePageOfTheFile) {
    TTempFolder tmp;
    WriteWholeFile(tmp.File("a.ini"), Utf8ToCp1251("[Path]\nLangLocation=Тексты\n"));
    TIniFile ini(tmp.File("a.ini"));
    EXPECT_TRUE(ini.WriteString("Path", "DocLocation", "Документы"));
    // The new entry is stored in the file's code page, like the rest of the file.
    EXPECT_EQ(ReadWholeFile(tmp.File("a.ini")),
              Utf8ToCp1251("[Path]\nLangLocation=Тексты\nDocLocation=Документы\n"));
    // A character the code page lacks cannot be stored in that file.
    EXPECT_FALSE(ini.WriteString("Path", "DocLocation", "日本"));
    EXPECT_EQ(ini.ReadString("Path", "DocLocation", ""), "Документы");

    // The common configuration file skips such a value and stays writable.
    TestConfig config(tmp.File("a.ini"), false);
    EXPECT_FALSE(config.WriteString("Path", "DocLocation", "日本"));
    // Unlike a failed disk write, a value the code page cannot hold leaves the configuration
    // writable.
    EXPECT_FALSE(config.readonly());
    EXPECT_TRUE(config.WriteString("Path", "DocLocation", "Док"));
}

TEST(VeltaConfig, DefaultsAndActiveLanguage) {
    TTempFolder tmp;
    CVeltaConfig config(tmp.File("velta.ini"), false);
    EXPECT_EQ(config.LangLocation(), "./Lang/");
    EXPECT_EQ(config.LangLocationType(), "default");
    EXPECT_EQ(config.DataLocation(), "./Data/");
    EXPECT_EQ(config.DocLocation(), "./Doc/");
    EXPECT_EQ(config.TMPLocation(), "./TMP/");
    EXPECT_EQ(config.LogLocation(), "");
    EXPECT_EQ(config.InternalBufDir(), "");
    EXPECT_EQ(config.ActiveLanguage(), 1);
    config.SetLogLocation("/var/log/z");
    config.SetInternalBufDir("/tmp/buf/");
    EXPECT_EQ(config.LogLocation(), "/var/log/z");
    // SetInternalBufDir stores the folder under section BufPth, key BufDir.
    EXPECT_EQ(config.ReadString("BufPth", "BufDir", ""), "/tmp/buf/");
    // ActiveLanguage takes the number from the file; text that is not a number, or is empty, gives
    // 1.
    for (const auto& [text, number] :
         std::vector<std::pair<std::string, int>>{{"2", 2}, {"3", 3}, {"English", 1}, {"", 1}}) {
        config.WriteString("Language", "ActiveLanguage", text);
        EXPECT_EQ(config.ActiveLanguage(), number) << text;
    }
}

TEST(VeltaConfig, LogSizeCapAndKeptFiles) {
    TTempFolder tmp;
    CVeltaConfig config(tmp.File("velta.ini"), false);
    EXPECT_EQ(config.LogMaxBytes(), 10u * 1024 * 1024);
    EXPECT_EQ(config.LogKeptFiles(), 3);
    // MaxSizeMiB is in mebibytes and KeepFiles counts older files. Zero is taken as given, while a
    // negative or non-numeric entry falls back to 10 MiB and 3.
    const struct {
        const char* size;
        const char* kept;
        std::uint64_t bytes;
        int files;
    } cases[] = {
        {"1", "5", 1024 * 1024, 5},
        {"0", "0", 0, 0},                        // no cap; no older files
        {"-4", "-1", 10u * 1024 * 1024, 3},      // negative: the defaults
        {"many", "", 10u * 1024 * 1024, 3},      // no number: the defaults
        {"4096", "2", 4096ULL * 1024 * 1024, 2}, // beyond 32 bits in bytes
    };
    for (const auto& c : cases) {
        config.WriteString("Log", "MaxSizeMiB", c.size);
        config.WriteString("Log", "KeepFiles", c.kept);
        // 4096 MiB is 4294967296 bytes, one more than 32 bits can hold, so LogMaxBytes needs a
        // 64-bit result.
        EXPECT_EQ(config.LogMaxBytes(), c.bytes) << c.size;
        EXPECT_EQ(config.LogKeptFiles(), c.files) << c.kept;
    }
}

} // namespace
