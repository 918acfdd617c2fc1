// Limits of the process that the program adjusts at start-up.
#pragma once

// Every file loaded during a run stays open until the program ends, so a long session needs
// many descriptors: raises the soft limit on open files to the hard limit. Returns the soft
// limit in force afterwards (0 when it cannot be read); a limit that cannot be raised stays as
// it was.
unsigned long RaiseOpenFileLimit();
