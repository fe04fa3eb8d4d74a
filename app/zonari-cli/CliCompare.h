#pragma once
// zonari-cli compare OLD NEW: what changed between two snapshots of a site.

#include <string>

// The exit code; usage is printed with a bad command line.
int RunCliCompare(int argc, char** argv, const std::string& usage);
