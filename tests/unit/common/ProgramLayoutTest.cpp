/*
 * Runs DecideProgramLayout over a table of inputs and expected layouts. A non-empty ZonariHome, or
 * data only beside the executable, or a writable folder holding both copies of the data, keeps
 * everything in one portable folder with an empty temporary folder. The rows with shared data, and
 * without both own data and a writable folder, are installed. For those, data moves to
 * ../share/zonari/ and configuration and state follow absolute XDG variables, falling back under
 * Home. The temporary folder comes from XDG_RUNTIME_DIR, or else /tmp/zonari-<uid>/.
 */
#include "common/ProgramLayout.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using Opt = std::optional<std::string>;

// The fields before Installed are inputs; the fields from Installed onward are the expected
// outputs. An empty Temp means the layout gives no temporary folder.
struct TLayoutCase {
    const char* Name;
    Opt ZonariHome;
    bool Writable;
    bool OwnData;
    bool ShareData;
    Opt ConfigHome, StateHome, RuntimeDir;
    // Expected
    bool Installed;
    const char* Share;
    const char* Config;
    const char* State;
    const char* Temp;
};

// Worked example from "XDG set": XdgConfigHome "/x/conf" has no trailing slash and still gives
// "/x/conf/zonari/". The state value "/x/state/" does not double its slash.
const TLayoutCase Cases[] = {
    // Portable program folders keep everything beside the program.
    {"build folder", {}, true, true, false, {}, {}, {}, false, "/p/bin/", "/p/bin/", "/p/bin/", ""},
    {"read-only, nothing shared",
     {},
     false,
     true,
     false,
     {},
     {},
     {},
     false,
     "/p/bin/",
     "/p/bin/",
     "/p/bin/",
     ""},
    {"complete copy in a prefix",
     {},
     true,
     true,
     true,
     {},
     {},
     {},
     false,
     "/p/bin/",
     "/p/bin/",
     "/p/bin/",
     ""},
    {"program home", "/h", false, false, true, "/x/c", {}, {}, false, "/h/", "/h/", "/h/", ""},
    // Installed: data in share/zonari, the rest where the XDG variables say.
    {"system install",
     {},
     false,
     false,
     true,
     {},
     {},
     {},
     true,
     "/p/share/zonari/",
     "/home/u/.config/zonari/",
     "/home/u/.local/state/zonari/",
     "/tmp/zonari-1000/"},
    {"user-writable prefix",
     {},
     true,
     false,
     true,
     {},
     {},
     {},
     true,
     "/p/share/zonari/",
     "/home/u/.config/zonari/",
     "/home/u/.local/state/zonari/",
     "/tmp/zonari-1000/"},
    {"read-only with own data",
     {},
     false,
     true,
     true,
     {},
     {},
     {},
     true,
     "/p/share/zonari/",
     "/home/u/.config/zonari/",
     "/home/u/.local/state/zonari/",
     "/tmp/zonari-1000/"},
    {"empty program home",
     "",
     false,
     false,
     true,
     {},
     {},
     {},
     true,
     "/p/share/zonari/",
     "/home/u/.config/zonari/",
     "/home/u/.local/state/zonari/",
     "/tmp/zonari-1000/"},
    {"XDG set",
     {},
     false,
     false,
     true,
     "/x/conf",
     "/x/state/",
     "/run/user/1000",
     true,
     "/p/share/zonari/",
     "/x/conf/zonari/",
     "/x/state/zonari/",
     "/run/user/1000/zonari/"},
    {"XDG empty",
     {},
     false,
     false,
     true,
     "",
     "",
     "",
     true,
     "/p/share/zonari/",
     "/home/u/.config/zonari/",
     "/home/u/.local/state/zonari/",
     "/tmp/zonari-1000/"},
    {"XDG relative is ignored",
     {},
     false,
     false,
     true,
     "conf",
     "./state",
     "run",
     true,
     "/p/share/zonari/",
     "/home/u/.config/zonari/",
     "/home/u/.local/state/zonari/",
     "/tmp/zonari-1000/"},
};

TEST(ProgramLayout, DecisionTable) {
    for (const TLayoutCase& c : Cases) {
        TLayoutInput input;
        input.ExecutableFolder = "/p/bin/";
        input.ZonariHome = c.ZonariHome;
        input.ExecutableFolderWritable = c.Writable;
        input.ExecutableFolderHasData = c.OwnData;
        input.ShareFolderHasData = c.ShareData;
        input.Home = "/home/u";
        input.XdgConfigHome = c.ConfigHome;
        input.XdgStateHome = c.StateHome;
        input.XdgRuntimeDir = c.RuntimeDir;
        // The user id appears only in the fallback temporary folder, which gives
        // "/tmp/zonari-1000/".
        input.UserId = 1000;
        const TProgramLayout layout = DecideProgramLayout(input);
        EXPECT_EQ(layout.Installed, c.Installed) << c.Name;
        EXPECT_EQ(layout.ShareFolder, c.Share) << c.Name;
        EXPECT_EQ(layout.ConfigFolder, c.Config) << c.Name;
        EXPECT_EQ(layout.StateFolder, c.State) << c.Name;
        EXPECT_EQ(layout.TempFolder, c.Temp) << c.Name;
        // An empty ZonariHome counts as unset. A set one gives "/h/", with the slash added to
        // "/h".
        const std::string program = c.ZonariHome && !c.ZonariHome->empty() ? "/h/" : "/p/bin/";
        EXPECT_EQ(layout.ProgramFolder, program) << c.Name;
    }
}

TEST(ProgramLayout, HomeWithoutTrailingSlash) {
    TLayoutInput input;
    // The share folder comes from the parent of the executable folder: "/usr/bin/" gives
    // "/usr/share/zonari/". A Home that ends in "/" still yields single separators.
    input.ExecutableFolder = "/usr/bin/";
    input.ShareFolderHasData = true;
    input.Home = "/root/";
    const TProgramLayout layout = DecideProgramLayout(input);
    EXPECT_EQ(layout.ShareFolder, "/usr/share/zonari/");
    EXPECT_EQ(layout.ConfigFolder, "/root/.config/zonari/");
    EXPECT_EQ(layout.StateFolder, "/root/.local/state/zonari/");
}

} // namespace
