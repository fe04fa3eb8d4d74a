/*
 * Tests path helpers. CombinePath joins a base folder with a path that may be written in Windows
 * style, and ExpandEnvironment replaces %NAME% and ${NAME} through a lookup function.
 * ChangeFileExt, WithTrailingSlash and ForceDirectories handle file names and folder creation.
 */
#include "common/PathCombine.h"

#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {

TEST(CombinePath, Table) {
    struct TCase {
        const char* Base;
        const char* Path;
        const char* Result;
    };
    // For relative paths, backslashes become slashes, and "." and ".." are resolved against the
    // base. Surplus ".." stops at the root of an absolute base and is dropped for a relative one.
    // A trailing slash appears only if the path has one.
    const TCase cases[] = {
        {"/opt/zonari/", "", "/opt/zonari/"},
        {"/opt/zonari/", "Lang/", "/opt/zonari/Lang/"},
        {"/opt/zonari/", "./Lang/", "/opt/zonari/Lang/"},
        {"/opt/zonari/", ".\\Lang\\", "/opt/zonari/Lang/"}, // written on Windows
        {"/opt/zonari/", "../Texts/", "/opt/Texts/"},
        {"/opt/zonari/", "..\\Texts\\", "/opt/Texts/"},
        {"/opt/zonari/", "/srv/data/", "/srv/data/"},     // absolute: unchanged
        {"/opt/zonari/", "/srv//x/../y", "/srv//x/../y"}, // ... even when untidy
        {"/opt/zonari/", "Logs", "/opt/zonari/Logs"},     // no trailing "/" kept so
        {"/opt/zonari/", "a//b/./c/", "/opt/zonari/a/b/c/"},
        {"/opt/zonari/", "../../../../", "/"}, // never above the root
        {"/opt/zonari/", "../../../../x", "/x"},
        {"/opt/zonari", "Lang/", "/opt/zonari/Lang/"}, // base without trailing "/"
        {"/", "..", "/"},
        {"/", "a", "/a"},
        {"prog/", "../../x/", "x/"}, // relative base
        {"prog/", "sub", "prog/sub"},
        {"/opt/zonari/", "C:\\Data\\", "/opt/zonari/C:/Data/"}, // no drives here
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(CombinePath(c.Base, c.Path), c.Result) << c.Base << " + " << c.Path;
    }
}

TEST(ExpandEnvironment, WindowsAndShellForms) {
    const std::map<std::string, std::string> vars = {{"HOME", "/home/op"}, {"E", ""}};
    // An unknown name gives nullopt and its reference stays as written. E exists but is empty, so
    // it expands to nothing.
    const TEnvironmentLookup lookup = [&](const std::string& name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    struct TCase {
        std::string Text;
        std::string Result;
    };
    // A lone % as in "100%", "$HOME" without braces and an unclosed "${" all stay literal.
    const TCase cases[] = {
        {"%HOME%/logs/", "/home/op/logs/"},
        {"${HOME}/logs/", "/home/op/logs/"},
        {"%NOPE%/x", "%NOPE%/x"},
        {"%E%x%HOME%", "x/home/op"},
        {"100%", "100%"},
        {"%%HOME%", "%/home/op"}, // an empty name is no reference
        {"${HOME", "${HOME"},
        {"$HOME", "$HOME"},
        {std::string(600, 'a'), std::string(600, 'a')},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ExpandEnvironment(c.Text, lookup), c.Result) << c.Text;
    }
    // A result over 511 characters gives the text back unexpanded.
    const std::map<std::string, std::string> big = {{"BIG", std::string(600, 'b')}};
    EXPECT_EQ(ExpandEnvironment("%BIG%",
                                [&](const std::string& n) -> std::optional<std::string> {
                                    return big.count(n) ? std::optional<std::string>(big.at(n))
                                                        : std::nullopt;
                                }),
              "%BIG%");
}

TEST(PathHelpers, ChangeFileExtAndFolders) {
    EXPECT_EQ(ChangeFileExt("/opt/z/zonari", ".ini"), "/opt/z/zonari.ini");
    // Only the extension of the last path component is replaced. A dot in a folder name or a
    // leading dot is not taken as one.
    EXPECT_EQ(ChangeFileExt("/opt/z/zonari.exe", ".lines"), "/opt/z/zonari.lines");
    EXPECT_EQ(ChangeFileExt("/opt/z.d/zonari", ".ini"), "/opt/z.d/zonari.ini");
    EXPECT_EQ(ChangeFileExt("/opt/z/.hidden", ".ini"), "/opt/z/.hidden.ini");
    EXPECT_EQ(WithTrailingSlash("/a"), "/a/");
    EXPECT_EQ(WithTrailingSlash("/a/"), "/a/");
    // An empty path stays empty rather than becoming the root.
    EXPECT_EQ(WithTrailingSlash(""), "");

    TTempFolder tmp;
    // Every missing level is created in one call.
    EXPECT_TRUE(ForceDirectories(tmp.Folder() + "a/b/c/"));
    EXPECT_TRUE(std::filesystem::is_directory(tmp.Folder() + "a/b/c"));
    WriteWholeFile(tmp.File("file"), "x");
    // A file in the way makes creation fail, and an empty path fails too.
    EXPECT_FALSE(ForceDirectories(tmp.Folder() + "file/sub/"));
    EXPECT_FALSE(ForceDirectories(""));
}

} // namespace
