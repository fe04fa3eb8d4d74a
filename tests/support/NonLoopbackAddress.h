#pragma once
// An address of this machine off the loopback range, for peers that must be "on another
// machine" while the traffic stays local.

#include <string>

// The first IPv4 address of an interface that is up and not a loopback one; empty when
// the machine has none.
std::string NonLoopbackAddress();
