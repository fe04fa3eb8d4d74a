// The line dialog's choices follow the data source's answers; the address is checked
// before anything is added; the last choices come back only as far as they still exist.

#include "ui/linedialogs/LineDialogModel.h"

#include "support/RecordingSource.h"

#include <gtest/gtest.h>

namespace {

// A data source whose capability answers the test sets, and which records the lines it
// was asked to add.
class TAskedSource : public TRecordingSource {
public:
    explicit TAskedSource(std::uint32_t id) : TRecordingSource(id) {}
    // The name depends on the id ("source 1", "source 2"), which the adapter list and the
    // remembered choices are matched against.
    std::string name() const override { return "source " + std::to_string(FTreeID); }
    // Line types and protocols are answered from sets the tests edit. By default only COM lines
    // and the Velta and Velta ПРО protocols are supported.
    bool IsSupportedLineType(ELineType type) override { return FTypes.contains(type); }
    bool IsSupportedProtocol(ELineType, EProtocolType protocol) override {
        return FProtocols.contains(protocol);
    }
    bool IsSafeReadEvent(ELineType, EProtocolType) override { return FSafe; }
    bool IsSupportNoReadEvent(ELineType, EProtocolType) override { return FNoRead; }
    // Only a COM line with Velta ПРО lets a rate be set; any other pair gets the single default
    // rate item.
    bool IsSupportedBaudrateSetup(ELineType type, EProtocolType protocol) override {
        return type == LT_RS && protocol == PT_VeltaPro;
    }
    bool FillBaudrateList(std::vector<std::string>& list) override {
        list = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
        return true;
    }
    TPresetLineList GetPresetLineList() override { return FPresets; }
    // An address is valid only on a COM line, within 1 to 254, and absent from FUsed. Tests mark
    // an address as taken by putting it in FUsed.
    bool IntValueIsValid(std::int32_t value, ELineType type) override {
        return type == LT_RS && value >= 1 && value <= 254 && !FUsed.contains(value);
    }
    bool StringValueIsValid(const std::string& text, ELineType type) override {
        return type == LT_Ethernet && text.find(':') != std::string::npos;
    }
    // Both add methods record the request before returning FAccept, so a refused add still leaves
    // a record. Preset lines are recorded with rate 0.
    bool AddComLine(std::uint32_t port, EProtocolType protocol, std::int32_t baud,
                    bool events) override {
        FAdded.push_back({port, protocol, baud, events});
        return FAccept;
    }
    bool AddPresetLine(std::uint32_t id, EProtocolType protocol, bool events) override {
        FAdded.push_back({id, protocol, 0, events});
        return FAccept;
    }
    void RemoveLine(std::uint32_t id) override { FRemoved.push_back(id); }
    // Only the stored FInfo can be fetched, and only by its own LineID; any other id fails.
    bool GetLineInfo(std::uint32_t id, TLineInfo& info) override {
        if (id != FInfo.LineID) {
            return false;
        }
        info = FInfo;
        return true;
    }

    // The defaulted == lets whole records be compared in EXPECT_EQ.
    struct TAdded {
        std::uint32_t Number;
        EProtocolType Protocol;
        std::int32_t Baud;
        bool Events;
        bool operator==(const TAdded&) const = default;
    };
    std::set<ELineType> FTypes{LT_RS};
    std::set<EProtocolType> FProtocols{PT_Velta, PT_VeltaPro};
    bool FSafe = false;
    // Skipping event reading is possible unless a test clears this flag.
    bool FNoRead = true;
    bool FAccept = true;
    TPresetLineList FPresets;
    std::set<std::int32_t> FUsed;
    std::vector<TAdded> FAdded;
    std::vector<std::uint32_t> FRemoved;
    TLineInfo FInfo;
};

// Display names for line types and protocols. Any protocol other than the first two shows as
// "Velta 2". The remembered choices below use these same names.
TLineDialogTexts Texts() {
    return {[](ELineType type) {
                switch (type) {
                case LT_Preset:
                    return std::string("Доступные линии");
                case LT_RS:
                    return std::string("COM порт");
                case LT_Ethernet:
                    return std::string("Ethernet");
                }
                // Reached only for a value outside the three listed types, and gives an empty
                // name.
                return std::string();
            },
            [](EProtocolType protocol) {
                return std::string(protocol == PT_Velta      ? "Velta"
                                   : protocol == PT_VeltaPro ? "Velta ПРО"
                                                             : "Velta 2");
            }};
}

// With one source, the adapter selector is off. With only COM lines, the type selector is off too,
// the number starts at 1, and both supported protocols are listed.
TEST(LineDialogModel, OneLocalSourceWithOnlyComLinesLeavesNothingToChoose) {
    TAskedSource source(1);
    TLineDialogModel model({&source}, Texts());
    EXPECT_EQ(model.AdapterItems(), std::vector<std::string>{"source 1"});
    EXPECT_FALSE(model.AdapterSelectorEnabled());
    EXPECT_EQ(model.LineTypeItems(), std::vector<std::string>{"COM порт"});
    EXPECT_FALSE(model.LineTypeSelectorEnabled());
    EXPECT_EQ(model.CurrentLineType(), LT_RS);
    EXPECT_EQ(model.Number(), 1);
    EXPECT_EQ(model.ProtocolItems(), (std::vector<std::string>{"Velta", "Velta ПРО"}));
}

TEST(LineDialogModel, TheLastSourceIsChosenAndTypesFollowItsAnswers) {
    TAskedSource first(1);
    TAskedSource second(2);
    second.FTypes = {LT_Preset, LT_RS, LT_Ethernet};
    TLineDialogModel model({&first, &second}, Texts());
    EXPECT_TRUE(model.AdapterSelectorEnabled());
    // The last source is preselected and its types fill the list. Choosing the first source
    // narrows the list back to COM only.
    EXPECT_EQ(model.AdapterIndex(), 1);
    // Ethernet is never offered in the type list.
    EXPECT_EQ(model.LineTypeItems(), (std::vector<std::string>{"Доступные линии", "COM порт"}));
    EXPECT_TRUE(model.LineTypeSelectorEnabled());
    model.SelectAdapter(0);
    EXPECT_EQ(model.LineTypeItems(), std::vector<std::string>{"COM порт"});
}

TEST(LineDialogModel, BaudRatesAreOfferedOnlyWhereTheSourceLetsThemBeSet) {
    TAskedSource source(1);
    TLineDialogModel model({&source}, Texts());
    // Velta, the first protocol, cannot set a rate, so the list holds only the default text and is
    // disabled.
    EXPECT_EQ(model.BaudRateItems(), std::vector<std::string>{DefaultBaudRateText});
    EXPECT_FALSE(model.BaudRateEnabled());
    // Index 1 is Velta ПРО: the source's eight rates appear with 9600 preselected, and index 7
    // gives 115200.
    model.SelectProtocol(1);
    ASSERT_EQ(model.BaudRateItems().size(), 8u);
    EXPECT_EQ(model.BaudRateItems()[static_cast<std::size_t>(model.BaudRateIndex())], "9600");
    EXPECT_TRUE(model.BaudRateEnabled());
    model.SelectBaudRate(7);
    EXPECT_EQ(model.BaudRate(), 115200);
    // Back to Velta: the default again, added with 9600.
    model.SelectProtocol(0);
    EXPECT_EQ(model.BaudRate(), 9600);
    // Accept returns "" on success, and the record shows the rate that was passed, 9600.
    EXPECT_EQ(model.Accept(), "");
    ASSERT_EQ(source.FAdded.size(), 1u);
    EXPECT_EQ(source.FAdded[0].Baud, 9600);
}

TEST(LineDialogModel, EventReadingIsOptionalOnlyWhereTheSourceCanSkipIt) {
    // Safe and NoRead are the source's answers. Checked is what the case ticks; Warning, Hint and
    // Enabled are the expected results.
    struct TCase {
        bool Safe, NoRead, Checked, Warning;
        const char* Hint;
        bool Enabled;
    };
    // When skipping is possible, an unticked box gives the plain hint and ticking it warns, except
    // on a safe source, which never warns. When skipping is impossible, the box starts ticked, is
    // disabled and warns.
    const TCase cases[] = {
        {false, true, false, false, "hint_ReadEvent", true},
        {false, true, true, true, "hint_ReadEventWarning", true},
        {true, true, true, false, "hint_ReadEventSafe", true},
        {false, false, true, true, "hint_ReadEventOnlyRead", false},
    };
    for (const TCase& c : cases) {
        TAskedSource source(1);
        source.FSafe = c.Safe;
        source.FNoRead = c.NoRead;
        TLineDialogModel model({&source}, Texts());
        EXPECT_EQ(model.ReadEventsEnabled(), c.Enabled) << c.Hint;
        // The box starts ticked exactly when the source cannot skip reading events.
        EXPECT_EQ(model.ReadEvents(), !c.NoRead) << c.Hint;
        // A disabled box is left as it is, with no attempt to tick it.
        if (c.Enabled) {
            model.SetReadEvents(c.Checked);
        }
        EXPECT_EQ(model.ReadEventsWarning(), c.Warning) << c.Hint;
        EXPECT_EQ(model.ReadEventsHintKey(), c.Hint);
    }
}

TEST(LineDialogModel, AddressIsCheckedBeforeAnythingIsAdded) {
    struct TCase {
        int Number;
        const char* Message;
    };
    // Addresses 1 and 254 pass. Addresses 0 and 255, and 5 which is taken, fail with
    // "err_badAddress".
    const TCase cases[] = {
        {1, ""}, {254, ""}, {255, "err_badAddress"}, {0, "err_badAddress"}, {5, "err_badAddress"}};
    for (const TCase& c : cases) {
        TAskedSource source(1);
        source.FUsed = {5};
        TLineDialogModel model({&source}, Texts());
        model.SetNumber(c.Number);
        EXPECT_EQ(model.Accept(), c.Message) << c.Number;
        // A passing address adds one line and a failing one adds none, so the check runs before
        // the source is asked.
        EXPECT_EQ(source.FAdded.size(), std::string(c.Message).empty() ? 1u : 0u) << c.Number;
    }
}

// Number 7, Velta ПРО, rate index 4 (19200) and ticked events reach AddComLine as chosen. A
// refused add returns "err_addLine", although the request is still recorded.
TEST(LineDialogModel, AddsWithTheChosenFieldsAndReportsARefusal) {
    TAskedSource source(1);
    TLineDialogModel model({&source}, Texts());
    model.SetNumber(7);
    model.SelectProtocol(1);
    model.SelectBaudRate(4);
    model.SetReadEvents(true);
    EXPECT_EQ(model.Accept(), "");
    source.FAccept = false;
    EXPECT_EQ(model.Accept(), "err_addLine");
    ASSERT_EQ(source.FAdded.size(), 2u);
    EXPECT_EQ(source.FAdded[0], (TAskedSource::TAdded{7, PT_VeltaPro, 19200, true}));
}

TEST(LineDialogModel, PresetLinesAreCheckedAndReloadedWhenTaken) {
    TAskedSource source(1);
    source.FTypes = {LT_Preset};
    TLineDialogModel model({&source}, Texts());
    // The source has no preset lines yet, so Accept fails with "err_NoFreePresetLine".
    EXPECT_EQ(model.Accept(), "err_NoFreePresetLine");
    source.FPresets = {{11, "Line 11", LT_RS}, {12, "Line 12", LT_RS}};
    model.SelectLineType(0);
    model.SelectPreset(1);
    source.FAccept = false;
    source.FPresets = {{11, "Line 11", LT_RS}};
    EXPECT_EQ(model.Accept(), "err_addPresetLine");
    EXPECT_EQ(source.FAdded.back().Number, 12u);
    EXPECT_EQ(model.PresetLines().size(), 1u);
    EXPECT_EQ(model.PresetIndex(), 0);
}

TEST(LineDialogModel, EditRemovesTheOldLineFirstAndKeepsItRemovedWhenAddingFails) {
    TAskedSource source(1);
    source.FInfo = {4, LT_RS, PT_VeltaPro, 57600, true, "COM4"};
    source.FUsed = {4};
    TLineDialogModel model({&source}, Texts());
    // In edit mode OK stays off until an existing line is chosen, and an id the source does not
    // know (9) is refused.
    model.BeginEdit();
    EXPECT_FALSE(model.OkEnabled());
    EXPECT_FALSE(model.SelectLineToEdit(9));
    ASSERT_TRUE(model.SelectLineToEdit(4));
    EXPECT_TRUE(model.OkEnabled());
    // While a line is edited the adapter cannot change, and the line's number, protocol, rate and
    // events are loaded into the fields.
    EXPECT_FALSE(model.AdapterSelectorEnabled());
    EXPECT_EQ(model.Number(), 4);
    EXPECT_EQ(model.CurrentProtocol(), PT_VeltaPro);
    EXPECT_EQ(model.BaudRate(), 57600);
    EXPECT_TRUE(model.ReadEvents());
    // The source still counts port 4 as used: the add fails, the old line stays removed.
    EXPECT_EQ(model.Accept(), "err_badAddress");
    EXPECT_EQ(source.FRemoved, std::vector<std::uint32_t>{4});
    source.FUsed.clear();
    // A second Accept removes the line again, giving two removals, and adds it with the loaded
    // settings.
    EXPECT_EQ(model.Accept(), "");
    EXPECT_EQ(source.FRemoved.size(), 2u);
    EXPECT_EQ(source.FAdded.back(), (TAskedSource::TAdded{4, PT_VeltaPro, 57600, true}));
}

TEST(LineDialogModel, RememberedChoicesComeBackAsFarAsTheyStillExist) {
    TAskedSource first(1);
    TAskedSource second(2);
    const TLastLineChoices full{"source 1", "COM порт", 9, "Velta ПРО", "38400", true};
    struct TCase {
        const char* What;
        TLastLineChoices Last;
        int Adapter, Number, Protocol;
        std::int32_t Baud;
        bool Events;
    };
    // Each variant breaks one remembered choice: a type the sources do not offer, a source that
    // does not exist, the first protocol instead of the second, or no protocol at all.
    TLastLineChoices noType = full;
    noType.LineType = "Ethernet";
    TLastLineChoices noSource = full;
    noSource.Adapter = "source 3";
    TLastLineChoices velta = full;
    velta.Protocol = "Velta";
    TLastLineChoices noProtocol = full;
    noProtocol.Protocol.reset();
    // A missing type or source resets the number, protocol, rate and events to 1, the first
    // protocol, 9600 and off. A missing protocol keeps the number but resets the rest. With Velta
    // the number and events are kept, but the rate stays 9600 because that protocol cannot set
    // one.
    const TCase cases[] = {
        {"all", full, 0, 9, 1, 38400, true},
        {"type gone", noType, 0, 1, 0, 9600, false},
        {"source gone", noSource, 1, 1, 0, 9600, false},
        {"first protocol keeps the default rate", velta, 0, 9, 0, 9600, true},
        {"protocol missing", noProtocol, 0, 9, 0, 9600, false},
    };
    for (const TCase& c : cases) {
        TLineDialogModel model({&first, &second}, Texts());
        model.Restore(c.Last);
        EXPECT_EQ(model.AdapterIndex(), c.Adapter) << c.What;
        EXPECT_EQ(model.Number(), c.Number) << c.What;
        EXPECT_EQ(model.ProtocolIndex(), c.Protocol) << c.What;
        EXPECT_EQ(model.BaudRate(), c.Baud) << c.What;
        EXPECT_EQ(model.ReadEvents(), c.Events) << c.What;
    }
    // After a full Restore, Remembered gives back every field unchanged, so saving and restoring
    // round-trips.
    TLineDialogModel model({&first, &second}, Texts());
    model.Restore(full);
    const TLastLineChoices again = model.Remembered();
    EXPECT_EQ(again.Adapter, full.Adapter);
    EXPECT_EQ(again.LineType, full.LineType);
    EXPECT_EQ(again.Number, full.Number);
    EXPECT_EQ(again.Protocol, full.Protocol);
    EXPECT_EQ(again.BaudRate, full.BaudRate);
    EXPECT_EQ(again.ReadEvents, full.ReadEvents);
}

} // namespace
