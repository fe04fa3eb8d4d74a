#pragma once
// The computer's host name and local IPv4 address as dotted text; empty when unknown.

#include <string>

std::string LocalHostName();
// The first IPv4 address of an interface that is up and not the loopback; failing that,
// the first IPv4 address the host name resolves to.
std::string LocalIPAddress();
