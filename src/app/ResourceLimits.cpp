/*
 * Reads the descriptor limits and writes them back only when the soft one is below the hard.
 */
#include "app/ResourceLimits.h"

#include <sys/resource.h>

unsigned long RaiseOpenFileLimit()
{
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // A refused raise leaves `limit` as read, so the old soft value is returned.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return static_cast<unsigned long>(limit.rlim_cur);
}
