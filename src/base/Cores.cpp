/*
 * Counts the processors in the affinity mask; if that call fails, clamps the online count to
 * 1..1024, turning sysconf's -1 into 1.
 */
#include "base/Cores.h"

#include <algorithm>
#include <sched.h>
#include <unistd.h>

namespace mendarix {

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::clamp(::sysconf(_SC_NPROCESSORS_ONLN), 1L, 1024L));
}

}  // namespace mendarix
