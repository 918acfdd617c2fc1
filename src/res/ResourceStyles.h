// Style and version values that the program's resources use and the window layer does not
// declare yet.
#pragma once

#include "platform/win/WinTypes.h"

// Dialog styles.
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;

// Version block values.
inline constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x3F;
inline constexpr DWORD VOS__WINDOWS32 = 4;
inline constexpr DWORD VFT_APP = 1;
inline constexpr DWORD VFT2_UNKNOWN = 0;
