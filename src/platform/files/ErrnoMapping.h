// The system's errno values as the platform's error codes; internal to the file layer.
#pragma once

#include "platform/win/WinTypes.h"

// `ioFault` stands for EIO and for every errno without a closer code (ERROR_READ_FAULT for a
// read, ERROR_WRITE_FAULT for a write, ERROR_GEN_FAILURE otherwise).
DWORD ErrnoToError(int error, DWORD ioFault);
