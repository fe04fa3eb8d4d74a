#include "FakeElements.h"
#include "common/AssertionFailure.h"

#include <gtest/gtest.h>

namespace {

class DeviceElement : public DeviceModelTest {
protected:
    void SetUp() override {
        DeviceModelTest::SetUp();
        element = std::make_unique<TStaticDeviceElement>(5, 3, "Шлейф 5");
        element->SetID(0, 42);
        element->AddParam(std::make_unique<TCountingParam>(5, "Состояние"), true);
        element->AddParam(std::make_unique<TCountingParam>(5, "АЦП"), false);
        element->AddParam(std::make_unique<TCountingParam>(5, "Сопротивление"), true);
        element->SetOnUpdate(
            TOnFullUpdateElement(this, 1, [this](TDeviceElement* e) { updated.push_back(e); }));
        element->SetOnDeviceCallback(TDeviceElementCallBack(
            this, 2, [this](EDeviceElementUpdateState s) { reports.push_back(s); }));
    }

    std::unique_ptr<TStaticDeviceElement> element;
    std::vector<TDeviceElement*> updated;
    std::vector<EDeviceElementUpdateState> reports;
};

TEST_F(DeviceElement, BaseRowsComeFirstAndExtendedRowsOnlyWhenExtended) {
    EXPECT_EQ(element->Count(), 2u);
    EXPECT_EQ(element->AvailableCount(), 3u);
    EXPECT_TRUE(element->IsExtendable());
    EXPECT_EQ(element->GetDescription(1), "Сопротивление");
    EXPECT_THROW(element->GetDescription(2), std::out_of_range);

    element->Setextend(true);
    EXPECT_EQ(element->Count(), 3u);
    EXPECT_EQ(element->GetDescription(2), "АЦП");
}

TEST_F(DeviceElement, UpdateSendsEveryRowAndEndsWithTheLastAnswer) {
    ASSERT_TRUE(element->update(false));
    EXPECT_TRUE(element->IsUpdate());
    ASSERT_EQ(source->FCommands.size(), 2u) << "extended rows are not read while collapsed";
    EXPECT_EQ(source->FCommands[0].DeviceID, 42);
    EXPECT_TRUE(source->FCommands[0].command == TStringBytes({0x19, 5, 0}));
    EXPECT_EQ(reports, std::vector{deusStartParamUpd});

    EXPECT_FALSE(element->update(false)) << "one update at a time";
    EXPECT_EQ(source->FCommands.size(), 2u);

    source->Answer(1, TStringBytes{0x1A, 5, 0, 17});
    EXPECT_TRUE(updated.empty());
    EXPECT_TRUE(element->IsUpdate());
    EXPECT_EQ(element->GetValue(1), "17");

    source->Answer(0, TStringBytes{0x1A, 5, 0, 9});
    EXPECT_EQ(updated, std::vector<TDeviceElement*>{element.get()});
    EXPECT_FALSE(element->IsUpdate());
    EXPECT_EQ(element->Counter(), 0);
    EXPECT_EQ(reports, (std::vector{deusStartParamUpd, deusEndParamUpd}));
    EXPECT_EQ(element->GetValue(0), "9");
    EXPECT_EQ(element->GetColor(0), 9u);

    // The next update may start again.
    EXPECT_TRUE(element->update(true));
}

TEST_F(DeviceElement, RowsThatCannotBeQueuedAreNotWaitedFor) {
    element->Setextend(true);
    source->FRefused = {1};
    ASSERT_TRUE(element->update(false));
    EXPECT_EQ(element->Counter(), 2);
    source->Answer(0, TStringBytes{0x1A, 5, 0, 1});
    source->Answer(1, TStringBytes{0x1A, 5, 0, 2});
    EXPECT_EQ(updated.size(), 1u);
    EXPECT_FALSE(element->IsUpdate());
}

TEST_F(DeviceElement, NothingQueuedMeansNoUpdate) {
    source->FNextNumber = -1;
    EXPECT_FALSE(element->update(false));
    EXPECT_FALSE(element->IsUpdate());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(updated.empty());

    // A data source that is no longer registered: the rows are simply not read.
    GetController().clear();
    EXPECT_FALSE(element->update(false));
    EXPECT_FALSE(element->IsUpdate());
}

TEST_F(DeviceElement, AnAnswerThatCannotBeParsedIsStillCounted) {
    ASSERT_TRUE(element->update(false));
    EXPECT_THROW(source->Answer(0, TStringBytes{0x1A, 0xEE}), std::runtime_error)
        << "the failure goes on to the data source";
    source->Answer(1, TStringBytes{0x1A, 5, 0, 3});
    EXPECT_EQ(updated.size(), 1u);
    EXPECT_FALSE(element->IsUpdate());
    EXPECT_EQ(element->GetValue(0), "");
}

TEST_F(DeviceElement, LostElementShowsLinkLostAndEndsUpdatesAtOnce) {
    ASSERT_TRUE(element->update(false));
    source->Answer(0, TStringBytes{0x1A, 5, 0, 9});
    element->SetisLost(true);
    EXPECT_FALSE(element->IsUpdate()) << "losing the element ends its update";
    for (std::size_t i = 0; i < element->Count(); ++i) {
        EXPECT_EQ(element->GetValue(i), "связь потеряна");
    }
    reports.clear();
    EXPECT_FALSE(element->update(false));
    EXPECT_EQ(updated, std::vector<TDeviceElement*>{element.get()});
    EXPECT_EQ(reports, (std::vector{deusEndParamUpd, deusEndTypeUpd}));
    EXPECT_EQ(source->FCommands.size(), 2u);

    element->SetisLost(false);
    EXPECT_EQ(element->GetValue(0), "9");
}

TEST_F(DeviceElement, CollapsingForgetsExtendedValues) {
    element->Setextend(true);
    ASSERT_TRUE(element->update(false));
    for (std::size_t i = 0; i < 3; ++i) {
        source->Answer(i, TStringBytes{0x1A, 5, 0, static_cast<std::uint8_t>(i + 1)});
    }
    EXPECT_EQ(element->GetValue(2), "3");
    element->Setextend(false);
    EXPECT_EQ(element->ExtendParamList()[0]->Value(), "");
    EXPECT_EQ(element->GetValue(0), "1") << "base rows keep their values";

    // An element without extended rows cannot be extended at all.
    TStaticDeviceElement plain(1, 9, "Реле");
    plain.AddParam(std::make_unique<TCountingParam>(1, "Состояние"), true);
    plain.Setextend(true);
    EXPECT_FALSE(plain.extend());
    EXPECT_EQ(plain.Count(), 1u);
}

TEST_F(DeviceElement, LateAnswersOfReleasedRowsAreDropped) {
    ASSERT_TRUE(element->update(false));
    element->ClearParam();
    EXPECT_EQ(element->Counter(), 0);
    source->Answer(0, TStringBytes{0x1A, 5, 0, 9});
    EXPECT_TRUE(updated.empty());

    ASSERT_TRUE(element->AddParam(std::make_unique<TCountingParam>(5, "x"), true));
    element->SetisLost(true); // ends the stuck update
    element->SetisLost(false);
    ASSERT_TRUE(element->update(false));
    element.reset();
    source->Answer(2, TStringBytes{0x1A, 5, 0, 9}); // must not reach the released element
    EXPECT_TRUE(updated.empty());
}

TEST_F(DeviceElement, StaticElementsHaveNoTypeToRead) {
    EXPECT_EQ(element->ElementType(), 3);
    EXPECT_TRUE(element->IsGoodType());
    EXPECT_FALSE(element->isDynamic());
    EXPECT_EQ(element->level(), TEL_Param);
    try {
        element->UpdateType(true);
        FAIL() << "no assertion failure";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Module(), "DeviceElement");
        EXPECT_EQ(e.Line(), 447);
    }
}

TEST_F(DeviceElement, AFailingTypeRequestDoesNotLeaveTheElementUpdating) {
    // A fixed element asked for its type with a full update raises, and may update again.
    struct TBrokenType : TStaticDeviceElement {
        using TStaticDeviceElement::TStaticDeviceElement;
        bool IsGoodType() const override { return false; }
    } broken(1, 8, "Считыватель");
    EXPECT_THROW(broken.update(false), EAssertionFailed);
    EXPECT_FALSE(broken.IsUpdate());
}

TEST_F(DeviceElement, RowsDecodeSensorStatesThroughTheirElement) {
    TElementParam* row = element->BaseParamList()[0].get();
    row->SetSensorState(true);
    row->SetValue("Норма");
    EXPECT_EQ(row->SensorStateValue().Size(), 5u) << "one byte per character in the ANSI page";
    EXPECT_EQ(row->SensorStateDecode()(row->SensorStateValue()), "Норма");
    EXPECT_EQ(row->SensorStateColor()(0x123456, row->SensorStateValue()), 0x123456u);

    TElementParam* plain = element->BaseParamList()[1].get();
    plain->SetValue("x");
    EXPECT_FALSE(plain->SensorStateValue().IsInitialize());
}

struct TCompareCase {
    std::int32_t deviceA;
    std::uint16_t typeA;
    std::uint32_t idA;
    std::int32_t deviceB;
    std::uint16_t typeB;
    std::uint32_t idB;
    int expected;
};

class ElementCompare : public ::testing::TestWithParam<TCompareCase> {};

TEST_P(ElementCompare, DeviceThenTypeThenTreeId) {
    const TCompareCase& c = GetParam();
    TStaticDeviceElement a(c.idA, c.typeA, "a"), b(c.idB, c.typeB, "b");
    a.SetID(0, c.deviceA);
    b.SetID(0, c.deviceB);
    EXPECT_EQ(a.compare(b), c.expected);
    EXPECT_EQ(b.compare(a), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceElement, ElementCompare,
    ::testing::Values(TCompareCase{1, 9, 1, 2, 3, 0, -1}, TCompareCase{-5, 9, 9, 1, 3, 1, -1},
                      TCompareCase{3, 3, 9, 3, 9, 1, -1}, TCompareCase{3, 2045, 1, 3, 8, 1, 1},
                      TCompareCase{3, 8, 2, 3, 8, 7, -1}, TCompareCase{3, 8, 7, 3, 8, 7, 0}));

} // namespace
