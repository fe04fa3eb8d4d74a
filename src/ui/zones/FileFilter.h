#pragma once
// A file-dialog filter written as "Name|*.ext[|Name|*.ext...]" (the catalogue's form) in
// the form Qt's file dialogs take: "Name (*.ext);;Name (*.ext)".

#include <string>

std::string DialogFileFilter(const std::string& pairs);
