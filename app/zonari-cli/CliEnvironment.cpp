/*
 * Builds the tool's environment from ProgramEnvironment: no lines of an earlier run, local data
 * sources on the given manager, and start messages on standard error whatever their kind.
 */
#include "CliEnvironment.h"

#include "core/TreeDevice.h"
#include "line/MRSS.h"
#include "local/LocalDataSource.h"

#include <iostream>
#include <memory>

TAppEnvironment CliEnvironment(TMRSS& manager) {
    TAppEnvironment env = ProgramEnvironment();
    env.UseLastLines = false;
    // manager is captured by reference, so it must outlive every use of the returned environment.
    env.MakeLocalDataSource = [&manager](std::uint32_t id) {
        return std::unique_ptr<ITreeDevice>(
            std::make_unique<TLocalDataSource>(id, nullptr, manager));
    };
    env.ShowMessage = [](EStartMessageKind, const std::string& text) {
        std::cerr << "zonari-cli: " << text << std::endl;
    };
    return env;
}
