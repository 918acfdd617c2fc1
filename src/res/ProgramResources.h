// The program's resources as data: menu 128, accelerator table 128, the string table, dialog 100,
// toolbar 128, the version block, bitmaps 128 and 130 and icon group 128, all in language 0x0409.
#pragma once

#include "platform/win/WinTypes.h"

// Adds every resource of the program to the framework's registry. The entries point to static
// data that lives for the run; calling it again replaces the same entries and adds none.
void RegisterProgramResources();

// The copyright notice, as the About box and the version block show it.
extern const WCHAR kCopyrightNotice[];
