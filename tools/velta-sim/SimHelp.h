#pragma once
// Text of velta-sim --help: the options and the scenario format.

const char* VeltaSimHelpText();
