/*
 * Checks which local address RpcAddress::LocalAddressToward reports toward a core at a given host
 * and port. It also checks that an empty host gives an empty address and an error text containing
 * "cannot resolve".
 */
#include "line/xmlrpc/RpcAddress.h"

#include "support/NonLoopbackAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(RpcAddress, TheLocalAddressTowardACoreIsWhereTheCoreSeesUs) {
    std::string error;
    // Every loopback address is reached from 127.0.0.1, this machine's own addresses from
    // themselves.
    EXPECT_EQ(RpcAddress::LocalAddressToward("127.0.0.1", 4000, error), "127.0.0.1");
    EXPECT_EQ(RpcAddress::LocalAddressToward("127.0.0.2", 4000, error), "127.0.0.1");
    EXPECT_TRUE(error.empty()) << error;
    // Runs only when the machine has a non-loopback address. Otherwise the own-address check is
    // skipped.
    if (const std::string own = NonLoopbackAddress(); !own.empty()) {
        EXPECT_EQ(RpcAddress::LocalAddressToward(own, 4000, error), own);
    }
    EXPECT_EQ(RpcAddress::LocalAddressToward("", 4000, error), "");
    EXPECT_NE(error.find("cannot resolve"), std::string::npos) << error;
}

} // namespace
