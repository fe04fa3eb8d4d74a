// The dynamic loop fed arbitrary type, version and row answers in arbitrary order. The
// first byte picks the command level and the table; then each record is: one byte that
// picks the command to answer (or, past the last command, a new update), one length
// byte, and the answer. Misfit answers may raise the documented assertion; the loop must
// never stay in its update once nothing it sent is still unanswered.
#include "../unit/core/FakeNodes.h"
#include "../unit/descriptions/ElementBuilderStorage.h"
#include "common/AssertionFailure.h"
#include "core/DeviceController.h"
#include "descriptions/StorageStructs.h"
#include "descriptions/dynamicShleif.h"

#include <cstdlib>
#include <memory>
#include <span>

namespace {

TFakeDataSource* Source() {
    static TFakeDataSource* source = [] {
        TStorage::GetInstance().Clear();
        TStorage::GetInstance().LoadFromText(kBuilderStorage);
        auto owned = std::make_unique<TFakeDataSource>(0);
        TFakeDataSource* raw = owned.get();
        GetController().AddAdapter(owned);
        return raw;
    }();
    return source;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFakeDataSource* source = Source();
    source->FCommands.clear();
    if (size < 1) {
        return 0;
    }
    const auto level = static_cast<ECMDType>(data[0] % 5);
    const std::int32_t table = (data[0] & 0x80) ? 210 : 500;
    TDynamicShleif loop(6, "loop", table, level);
    loop.SetID(0, 1);
    loop.SetisLost(false);
    loop.update((data[0] & 0x40) != 0);

    std::vector<bool> answered;
    std::size_t pos = 1;
    while (pos + 2 <= size) {
        const std::size_t pick = data[pos];
        const std::size_t length = std::min<std::size_t>(data[pos + 1], size - pos - 2);
        const TStringBytes answer(std::span<const std::uint8_t>(data + pos + 2, length));
        pos += 2 + length;
        answered.resize(source->FCommands.size(), false);
        if (pick >= source->FCommands.size()) {
            loop.update((pick & 1) != 0);
            continue;
        }
        // The data source calls each callback once.
        if (answered[pick]) {
            continue;
        }
        answered[pick] = true;
        try {
            source->Answer(pick, answer);
        } catch (const EAssertionFailed&) {
        }
        (void)loop.name();
        for (std::size_t i = 0; i < loop.Count(); ++i) {
            (void)loop.GetValue(i);
            (void)loop.GetColor(i);
        }
    }
    // Answer everything still owed with "no answer": the update must be over.
    answered.resize(source->FCommands.size(), false);
    for (std::size_t i = 0; i < source->FCommands.size(); ++i) {
        if (!answered[i]) {
            answered[i] = true;
            try {
                source->Answer(i, TStringBytes());
            } catch (const EAssertionFailed&) {
            }
            answered.resize(source->FCommands.size(), false);
        }
    }
    if (loop.IsUpdate() || loop.GetTypeID() >= 0 || loop.GetVersionID() >= 0) {
        std::abort();
    }
    return 0;
}
