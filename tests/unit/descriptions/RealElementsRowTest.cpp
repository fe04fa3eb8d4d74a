// The five row kinds with their commands, texts and colours.
#include "common/AssertionFailure.h"
#include "common/CodePage.h"
#include "descriptions/RealElements.h"
#include "descriptions/StateParser.h"
#include "support/LangDataModule.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr std::int32_t n = 5;
constexpr TColor kGiven = 0x00ABCDEF;

constexpr const char* kStates = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<root>
 <status_items>
  <status_shleifs>
   <state number="5" name="norm" state="0" color="0.128.0" tree="0" priority="1" event="0" type="s" longstatus=""/>
   <state number="7" name="fire" state="1" color="255.0.0" tree="1" priority="9" event="0" type="s" longstatus=""/>
   <state number="199" name="hook" state="0" color="1.2.3" tree="0" priority="3" event="0" type="s" longstatus=""/>
   <state number="152" name="hooked" state="0" color="4.5.6" tree="0" priority="2" event="0" type="s" longstatus=""/>
   <state number="47" name="line" state="0" color="7.8.9" tree="0" priority="1" event="0" type="s" longstatus=""/>
  </status_shleifs>
  <status_outkeys>
   <state number="9" name="on" state="0" color="0.0.255" tree="0" priority="2" event="0" type="r" longstatus=""/>
  </status_outkeys>
  <status_readers>
   <state number="25" name="open" state="0" color="0.255.0" tree="0" priority="2" event="0" type="d" longstatus=""/>
   <state number="30" name="ready" state="0" color="0.100.0" tree="0" priority="1" event="0" type="d" longstatus=""/>
  </status_readers>
 </status_items>
</root>)xml";

class RealElementsRow : public ::testing::Test {
protected:
    void SetUp() override {
        TStateTables tables;
        ASSERT_TRUE(tables.LoadFromXml(kStates));
        TStateParser::SetTables(std::move(tables));
    }
    void TearDown() override { TStateParser::Release(); }

    template <class T> std::unique_ptr<T> Row(const TStringBytes& params = TStringBytes{}) {
        auto row = std::make_unique<T>(n, "row");
        row->InitCommand(params);
        row->Setcolor(kGiven);
        return row;
    }
};

const TLangDataModule& Lang() {
    return TLangDataModule::GetInstance();
}

TEST_F(RealElementsRow, Commands) {
    EXPECT_EQ(Row<T25Element>()->GetCommand(), (TStringBytes{0x19, n, 0x00}));
    EXPECT_EQ(Row<T27Element>()->GetCommand(), (TStringBytes{0x1B, n, 0x00}));
    EXPECT_EQ(Row<T57Element>(TStringBytes{6})->GetCommand(), (TStringBytes{0x39, n, 6}));
    EXPECT_EQ(Row<T71Element>()->GetCommand(), (TStringBytes{0x47, n, 0x00}));
    EXPECT_EQ(Row<T87Element>(TStringBytes{30, 2, 4})->GetCommand(),
              (TStringBytes{0x57, 30, 2, 4, n}));
    // The element number goes out as its low byte.
    EXPECT_EQ(T27Element(0x105, "row").GetCommand(), (TStringBytes{0x1B, 0x05, 0x00}));
}

TEST_F(RealElementsRow, CommandParameters) {
    T25Element loop(n, "row");
    EXPECT_TRUE(loop.InitCommand(TStringBytes{0x80, 1}));
    EXPECT_TRUE(loop.Hook());
    EXPECT_TRUE(loop.InitCommand(TStringBytes{0x81}));
    EXPECT_FALSE(loop.Hook());
    EXPECT_TRUE(loop.InitCommand(TStringBytes{}));
    EXPECT_FALSE(loop.Hook());

    struct Case57 {
        TStringBytes params;
        bool ok;
    };
    for (const Case57& c : {Case57{TStringBytes{1}, true}, Case57{TStringBytes{10}, true},
                            Case57{TStringBytes{0}, false}, Case57{TStringBytes{11}, false},
                            Case57{TStringBytes{4, 4}, false}, Case57{TStringBytes{}, false}}) {
        T57Element row(n, "row");
        EXPECT_EQ(row.InitCommand(c.params), c.ok);
        EXPECT_EQ(row.ParamType(), c.ok ? c.params[1] : 0);
    }

    struct Case87 {
        TStringBytes params;
        bool ok;
        std::uint8_t type, format, length;
    };
    for (const Case87& c : {
             Case87{TStringBytes{30, 9, 200}, true, 30, 9, 200},
             Case87{TStringBytes{1, 0, 0}, true, 1, 0, 0},
             Case87{TStringBytes{31, 1, 2}, false, 31, 0, 0},
             Case87{TStringBytes{0, 1, 2}, false, 0, 0, 0},
             Case87{TStringBytes{5, 10, 2}, false, 5, 10, 0},
             Case87{TStringBytes{5, 1}, false, 0, 0, 0},
             Case87{TStringBytes{5, 1, 2, 3}, false, 0, 0, 0},
         }) {
        T87Element row(n, "row");
        EXPECT_EQ(row.InitCommand(c.params), c.ok);
        EXPECT_EQ(row.ParamType(), c.type);
        EXPECT_EQ(row.ParamFormat(), c.format);
        EXPECT_EQ(row.Length(), c.length);
    }
}

struct AnswerCase {
    const char* what;
    std::function<std::unique_ptr<TElementParam>()> make;
    TStringBytes answer;
    std::function<std::string()> text;
    TColor color;
};

template <class T> std::function<std::unique_ptr<TElementParam>()> Make(TStringBytes params = {}) {
    return [params] {
        auto row = std::make_unique<T>(n, "row");
        row->InitCommand(params);
        row->Setcolor(kGiven);
        return std::unique_ptr<TElementParam>(std::move(row));
    };
}
std::function<std::string()> Is(std::string text) {
    return [text] { return text; };
}
const auto kUnsupported = [] { return Lang().unsupported(); };
const auto kNoContact = [] { return Lang().Error10ToString(1); };

class RealElementsAnswer : public RealElementsRow,
                           public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RealElementsAnswer, TextAndColour) {
    const AnswerCase& c = GetParam();
    auto row = c.make();
    row->ParseAnswer(0, 1, c.answer);
    EXPECT_EQ(row->Value(), c.text()) << c.what;
    EXPECT_EQ(row->color(), c.color) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RealElementsAnswer,
    ::testing::Values(
        AnswerCase{"25 states by priority", Make<T25Element>(), TStringBytes{0x1A, n, 5, 7},
                   Is("FIRE, NORM"), 0x0000FF},
        AnswerCase{"25 unknown state", Make<T25Element>(), TStringBytes{0x1A, n, 99},
                   Is("Неизвестное состояние"), 0},
        AnswerCase{"25 hooked loop at rest", Make<T25Element>(TStringBytes{0x80}),
                   TStringBytes{0x1A, n, 0x00}, Is("HOOK, HOOKED, LINE"), 0x030201},
        AnswerCase{"25 error keeps the colour", Make<T25Element>(), TStringBytes{0x0A, 0x01},
                   kNoContact, kGiven},
        AnswerCase{"25 truncated", Make<T25Element>(), TStringBytes{0x1A, n}, kUnsupported, kGiven},
        AnswerCase{"27 counter", Make<T27Element>(), TStringBytes{0x1C, n, 0x2A}, Is("42"), kGiven},
        AnswerCase{"27 error", Make<T27Element>(), TStringBytes{0x0A, 0x01}, kNoContact, kGiven},
        AnswerCase{"27 truncated", Make<T27Element>(), TStringBytes{0x1C, n}, kUnsupported, kGiven},
        AnswerCase{"57 number", Make<T57Element>(TStringBytes{4}),
                   TStringBytes{0x3A, 0x04, 0x10, 0x27}, Is("10000"), kGiven},
        AnswerCase{"57 cp866 string", Make<T57Element>(TStringBytes{10}),
                   TStringBytes{0x3A, 0x0A, 0x8F, 0xE3, 0xAB, 0xEC, 0xE2}, Is("Пульт"), kGiven},
        AnswerCase{"57 relay states", Make<T57Element>(TStringBytes{7}),
                   TStringBytes{0x3A, 0x07, 9}, Is("ON"), 0xFF0000},
        AnswerCase{"57 loop states", Make<T57Element>(TStringBytes{2}), TStringBytes{0x3A, 0x02, 5},
                   Is("NORM"), 0x008000},
        AnswerCase{"57 error", Make<T57Element>(TStringBytes{4}), TStringBytes{0x0A, 0x01},
                   kNoContact, kGiven},
        AnswerCase{"57 truncated", Make<T57Element>(TStringBytes{4}), TStringBytes{0x3A, 0x04},
                   kUnsupported, kGiven},
        AnswerCase{"71 bit 1 wins over bit 2", Make<T71Element>(), TStringBytes{0x48, n, 0x06},
                   Is("OPEN"), kGiven},
        AnswerCase{"71 error", Make<T71Element>(), TStringBytes{0x0A, 0x01}, kNoContact, kGiven},
        AnswerCase{"71 truncated", Make<T71Element>(), TStringBytes{0x48, n}, kUnsupported, kGiven},
        AnswerCase{"87 fixed point", Make<T87Element>(TStringBytes{5, 0, 2}),
                   TStringBytes{0x58, 5, n, 3, 2, 128, 12}, Is("12.50"), 0},
        AnswerCase{"87 signed byte", Make<T87Element>(TStringBytes{5, 0, 2}),
                   TStringBytes{0x58, 5, n, 2, 1, 0xFF}, Is("-1"), 0},
        AnswerCase{"87 loop states", Make<T87Element>(TStringBytes{2, 0, 2}),
                   TStringBytes{0x58, 2, n, 1, 2, 5, 7}, Is("FIRE, NORM"), 0x0000FF},
        AnswerCase{"87 reader states", Make<T87Element>(TStringBytes{17, 0, 2}),
                   TStringBytes{0x58, 17, n, 1, 1, 30}, Is("READY"), 0x006400},
        AnswerCase{"87 mask", Make<T87Element>(TStringBytes{12, 0, 1}),
                   TStringBytes{0x58, 12, n, 1, 1, 2},
                   Is("Выкл.:  ○○○○○○○○○○○○○○○○○○○○○○○○○○○○○○○○"), 0},
        AnswerCase{"87 cp866 string", Make<T87Element>(TStringBytes{9, 0, 2}),
                   TStringBytes{0x58, 9, n, 5, 2, 0x8E, 0x8A}, Is("ОК"), 0},
        AnswerCase{"87 undecodable", Make<T87Element>(TStringBytes{9, 0, 2}),
                   TStringBytes{0x58, 9, n, 99, 2, 0}, [] { return Lang().unknownValue(); }, 0},
        AnswerCase{"87 repeat request", Make<T87Element>(TStringBytes{9, 0, 2}),
                   TStringBytes{0x58, 9, n, 253}, Is("Требуется повторный запрос"), 0},
        AnswerCase{"87 error", Make<T87Element>(TStringBytes{9, 0, 2}), TStringBytes{0x0A, 0x01},
                   kNoContact, 0},
        AnswerCase{"87 truncated", Make<T87Element>(TStringBytes{9, 0, 2}),
                   TStringBytes{0x58, 9, n}, kUnsupported, 0}));

TEST_F(RealElementsRow, FixedTexts) {
    EXPECT_EQ(Lang().unsupported(), "Не поддерживается");
    EXPECT_EQ(Lang().Error10ToString(1), "Нет контакта");
    EXPECT_EQ(Lang().unknownValue(), "Неизвестно");
}

TEST_F(RealElementsRow, WrongElementNumberLeavesTheValue) {
    struct Case {
        std::unique_ptr<TElementParam> row;
        TStringBytes answer;
        int line;
    };
    Case cases[] = {{Row<T25Element>(), TStringBytes{0x1A, n + 1, 5}, 188},
                    {Row<T27Element>(), TStringBytes{0x1C, n + 1, 5}, 224},
                    {Row<T71Element>(), TStringBytes{0x48, n + 1, 1}, 426}};
    for (Case& c : cases) {
        c.row->SetValue("before");
        try {
            c.row->ParseAnswer(0, 1, c.answer);
            ADD_FAILURE() << "no assertion for line " << c.line;
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.Module(), "RealElements");
            EXPECT_EQ(e.Line(), c.line);
        }
        EXPECT_EQ(c.row->Value(), "before");
        EXPECT_EQ(c.row->color(), kGiven);
    }
}

TEST_F(RealElementsRow, SensorStateKeepsRawBytesForTheElementsDecoder) {
    auto row = Row<T87Element>(TStringBytes{30, 0, 2});
    std::vector<std::string> decoded;
    row->SetSensorStateDecode(TOnSensorStateDecode(this, 1, [&](const TStringBytes& bytes) {
        decoded.push_back(bytes.AsString());
        return std::string("decoded");
    }));
    row->SetSensorStateColor(TOnSensorStateColor(
        this, 2, [](TColor color, const TStringBytes& bytes) { return color + bytes.Size(); }));
    row->ParseAnswer(0, 1, TStringBytes{0x58, 30, n, 9, 2, 0x11, 0x00});
    EXPECT_TRUE(row->SensorState());
    EXPECT_EQ(row->SensorStateValue(), (TStringBytes{0x11, 0x00}));
    EXPECT_EQ(row->Value(), "decoded");
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0], std::string("\x11\x00", 2));
    // The colour function sees the stored colour (0 after any sensor answer) and the bytes.
    EXPECT_EQ(row->color(), 2u);

    // Another parameter type is no sensor state: the stored text is shown.
    auto plain = Row<T87Element>(TStringBytes{5, 0, 2});
    plain->SetSensorStateDecode(row->SensorStateDecode());
    plain->ParseAnswer(0, 1, TStringBytes{0x58, 5, n, 1, 1, 7});
    EXPECT_FALSE(plain->SensorState());
    EXPECT_EQ(plain->Value(), "7");
}

// The raw bytes are kept through the value text: every byte comes back as it was sent.
TEST_F(RealElementsRow, SensorStateKeepsEveryByteValue) {
    auto row = Row<T87Element>(TStringBytes{30, 0, 2});
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        row->ParseAnswer(0, 1, TStringBytes{0x58, 30, n, 9, 2, byte, 0x01});
        ASSERT_TRUE(row->SensorState());
        EXPECT_EQ(row->SensorStateValue(), (TStringBytes{byte, 0x01})) << "byte " << b;
    }
}

} // namespace
