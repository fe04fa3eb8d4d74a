// Devices and elements built from the storage's descriptions.
#include "descriptions/ElementBuilder.h"

#include "ElementBuilderFixture.h"
#include "common/AssertionFailure.h"
#include "descriptions/RealElements.h"
#include "descriptions/dynamicShleif.h"
#include "support/LangDataModule.h"

#include <cstdint>

namespace {

using ElementBuilder = TBuilderFixture;

// Row kinds are leaf classes: a cast tells the exact kind.
template <class T> bool IsRow(const std::unique_ptr<TElementParam>& row) {
    return dynamic_cast<const T*>(row.get()) != nullptr;
}

std::string Text(const char* key) {
    return TLangDataModule::GetInstance().GetTextOrDefault(key);
}

TEST(ElementBuilderVersion, FormatsHundredths) {
    EXPECT_EQ(TDeviceBuilder::FormatVersion(110), "1.10");
    EXPECT_EQ(TDeviceBuilder::FormatVersion(5), "0.05");
    EXPECT_EQ(TDeviceBuilder::FormatVersion(1234), "12.34");
    EXPECT_EQ(TDeviceBuilder::FormatVersion(0), "0.00");
    EXPECT_EQ(TDeviceBuilder::FormatVersion(-150), "-1.50");
    EXPECT_EQ(TDeviceBuilder::FormatVersion(-5), "-0.05");
    EXPECT_EQ(TDeviceBuilder::FormatVersion(123456), "1234.56");
    EXPECT_EQ(TDeviceBuilder::FormatVersion(INT32_MAX), "21474836.47");
    EXPECT_EQ(TDeviceBuilder::FormatVersion(INT32_MIN), "-21474836.48");
}

TEST_F(ElementBuilder, DeviceOfTypeAndVersion) {
    int updates = 0;
    TDeviceBuilder& builder = TDeviceBuilder::GetInstance();
    const TOnFullUpdateElement saved = builder.OnUpdateParam();
    builder.SetOnUpdateParam(TOnFullUpdateElement(this, 1, [&](TDeviceElement*) { ++updates; }));
    auto device = builder.BuildDevice(kDevice, kAdapter, 12, 7, 115, nullptr);
    builder.SetOnUpdateParam(saved);

    EXPECT_EQ(device->TreeID(), 12u);
    EXPECT_EQ(device->DeviceID(), kDevice);
    EXPECT_EQ(device->AdapterID(), kAdapter);
    EXPECT_EQ(device->DeviceType(), 7);
    EXPECT_EQ(device->DeviceVersion(), "1.15");
    EXPECT_EQ(device->NameOnly(), TLangDataModule::GetInstance().GetDeviceNameByType(7));

    // Version 115 takes the description of 110, in file order.
    ASSERT_EQ(device->ChildCount(), 7u);
    const std::uint16_t types[] = {3, 3, 8, 9, 30, 2045, 3};
    for (std::size_t i = 0; i < device->ChildCount(); ++i) {
        auto* element = dynamic_cast<TDeviceElement*>(device->Child(i));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->TreeID(), i + 1);
        EXPECT_EQ(element->ElementType(), types[i]);
        EXPECT_EQ(element->DeviceID(), kDevice);
        EXPECT_EQ(element->AdapterID(), kAdapter);
        // Every element reports finished updates through the builder's hook.
        element->OnUpdate()(element);
    }
    EXPECT_EQ(updates, 7);
    // The dynamic loop joins the device's element search.
    EXPECT_EQ(device->ElementSearchStasus(), dessMustSearch);
    EXPECT_EQ(device->SearchElementCount(), 1u);
    // Building sends nothing: static elements know their type, the loop waits for a search.
    EXPECT_TRUE(FSource->FCommands.empty());
}

TEST_F(ElementBuilder, OlderVersionAndUnknownType) {
    auto older = TDeviceBuilder::GetInstance().BuildDevice(kDevice, kAdapter, 1, 7, 100, nullptr);
    EXPECT_EQ(older->ChildCount(), 1u);
    EXPECT_EQ(older->ElementSearchStasus(), dessStatick);

    auto unknown =
        TDeviceBuilder::GetInstance().BuildDevice(kDevice, kAdapter, 1, 55, 100, nullptr);
    EXPECT_EQ(unknown->ChildCount(), 0u);
    EXPECT_EQ(unknown->DeviceVersion(), "1.00");
}

TEST_F(ElementBuilder, StaticElementRowsInFileOrderSplitByDefaultFlag) {
    auto element = TElementBuilder::GetInstance().MakeElement({1, "", 3, 1, CT_2x});
    ASSERT_NE(dynamic_cast<TStaticDeviceElement*>(element.get()), nullptr);
    EXPECT_EQ(element->ElementType(), 3);
    EXPECT_EQ(element->name(), Text("param_state"));

    const auto& base = element->BaseParamList();
    const auto& extended = element->ExtendParamList();
    ASSERT_EQ(base.size(), 2u);
    ASSERT_EQ(extended.size(), 2u);
    EXPECT_TRUE(IsRow<T25Element>(base[0]));
    EXPECT_TRUE(static_cast<T25Element&>(*base[0]).Hook());
    EXPECT_EQ(base[0]->Name(), Text("param_state"));
    EXPECT_TRUE(IsRow<T57Element>(base[1]));
    EXPECT_EQ(static_cast<T57Element&>(*base[1]).ParamType(), 4);
    EXPECT_TRUE(IsRow<T27Element>(extended[0]));
    // "default": "true" (a string, not the literal) is an extended row.
    EXPECT_TRUE(IsRow<T57Element>(extended[1]));
    EXPECT_EQ(extended[1]->Name(), Text("param_resist"));
    // Every row carries the element's number.
    for (const auto& row : base) {
        EXPECT_EQ(row->ID(), 1);
    }
}

TEST_F(ElementBuilder, ElementNames) {
    TElementBuilder& builder = TElementBuilder::GetInstance();
    // A name key of the descriptor wins.
    EXPECT_EQ(builder.MakeElement({7, "param_iout", 3, 1, CT_2x})->name(), Text("param_iout"));
    // No key: the block's name, or the generic name of the element type.
    EXPECT_EQ(builder.MakeElement({4, "", 9, 1, CT_NotSupported})->name(), Text("param_state_out"));
    EXPECT_EQ(builder.MakeElement({3, "", 8, 1, CT_NotSupported})->name(), "Считыватель");
    EXPECT_EQ(builder.MakeElement({5, "", 30, 1, CT_NotSupported})->name(), "Адресат");
    EXPECT_EQ(builder.MakeElement({2, "", 3, 2, CT_2x})->name(), "Шлейф");
    EXPECT_EQ(builder.MakeElement({6, "", 2045, 500, CT_8x})->name(), "Определяется");
    EXPECT_EQ(TElementBuilder::GetDefaultDynamicName(), "Определяется");
    EXPECT_EQ(builder.GetElementName(500, 12), Text("param_voltage"));
    EXPECT_EQ(builder.GetElementName(500, 13), TLangDataModule::GetInstance().unknownDevice());
    EXPECT_EQ(builder.GetElementName(500, 99), TLangDataModule::GetInstance().unknownDevice());
}

TEST_F(ElementBuilder, EveryKindOfRowAndElement) {
    TElementBuilder& builder = TElementBuilder::GetInstance();
    auto reader = builder.MakeElement({3, "", 8, 1, CT_NotSupported});
    ASSERT_EQ(reader->BaseParamList().size(), 1u);
    EXPECT_TRUE(IsRow<T71Element>(reader->BaseParamList()[0]));

    auto addressee = builder.MakeElement({5, "", 30, 1, CT_NotSupported});
    ASSERT_EQ(addressee->BaseParamList().size(), 1u);
    auto& sensor = static_cast<T87Element&>(*addressee->BaseParamList()[0]);
    EXPECT_EQ(sensor.GetCommand(), (TStringBytes{0x57, 5, 1, 2, 5}));

    auto loop = builder.MakeElement({6, "", 2045, 500, CT_8xV});
    auto* dynamic = dynamic_cast<TDynamicShleif*>(loop.get());
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->TableID(), 500);
    EXPECT_EQ(dynamic->CmdLevel(), CT_8xV);
    EXPECT_EQ(loop->ElementType(), 2045);
    EXPECT_EQ(loop->AvailableCount(), 0u);
}

TEST_F(ElementBuilder, StaticElementWithoutRowsStillExists) {
    auto element = TElementBuilder::GetInstance().MakeElement({2, "", 3, 2, CT_2x});
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->AvailableCount(), 0u);
    EXPECT_FALSE(TElementBuilder::GetInstance().fillElement(*element, 2, 1, 3, false));
}

TEST_F(ElementBuilder, UnknownElementTypeAndRowKindAreAssertions) {
    try {
        TElementBuilder::GetInstance().MakeElement({1, "", 77, 1, CT_2x});
        ADD_FAILURE() << "element type 77 was built";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Module(), "ElementBuilder");
        EXPECT_EQ(e.Line(), 158);
    }
    try {
        TElementBuilder::GetInstance().MakeElement({1, "", 3, 5, CT_2x});
        ADD_FAILURE() << "row kind 9 was built";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Module(), "ElementBuilder");
        EXPECT_EQ(e.Line(), 187);
    }
    // The device builder passes the failure on.
    EXPECT_THROW(TDeviceBuilder::GetInstance().BuildDevice(kDevice, kAdapter, 1, 9, 0, nullptr),
                 EAssertionFailed);
}

TEST_F(ElementBuilder, CheckElement) {
    TElementBuilder& builder = TElementBuilder::GetInstance();
    EXPECT_TRUE(builder.CheckElement(500, 12));
    EXPECT_FALSE(builder.CheckElement(500, 14));
    EXPECT_FALSE(builder.CheckElement(-1, 12));
    EXPECT_FALSE(builder.CheckElement(500, -12));
    EXPECT_FALSE(builder.CheckElement(501, 12));
}

} // namespace
