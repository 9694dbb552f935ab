// The wall clock stopped at one instant (2027-01-01 12:00:00 UTC) for a program it is preloaded
// into, the steady clocks left running: every reseed of the game then deals alike, so two builds
// can be compared screenshot by screenshot.
#include <dlfcn.h>
#include <time.h>

extern "C" int clock_gettime(clockid_t clock, timespec *now) noexcept {
    static int (*real)(clockid_t, timespec *) = nullptr;
    if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
        now->tv_sec = 1798804800;
        now->tv_nsec = 0;
        return 0;
    }
    if (!real)
        real = reinterpret_cast<int (*)(clockid_t, timespec *)>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real(clock, now);
}
