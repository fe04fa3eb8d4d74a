#pragma once
// Built-in default key texts of the two description files. Both are settings: the program
// and the storage tool take them from there and fall back to these values, which must be
// the same on both sides for the shipped files to open.

#include <cstdint>

// Storage file "zonari.bin" and version 01.01 of the enveloped state description file;
// taken as its UTF-16LE bytes.
inline constexpr const char* DefaultStorageKeyText = "Zonari-Storage-Key-2026!";
// Version 02.01 of the enveloped state description file; taken as its code page 1251 bytes.
inline constexpr const char* DefaultStateFileKeyText = "Zonari-CrParam-Key-2026!";

inline constexpr std::uint8_t DescriptionCipherRounds = 12;
