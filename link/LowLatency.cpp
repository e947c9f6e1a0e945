/*
 * Reads the port's serial settings, sets the low-latency flag and writes them back. Off Linux it
 * always reports false.
 */
#include "link/LowLatency.h"

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

bool requestLowLatency(int fd)
{
#ifdef __linux__
    if (fd < 0) return false;
    serial_struct s{};
    if (::ioctl(fd, TIOCGSERIAL, &s) != 0) return false;
    // An already set flag needs no second ioctl and counts as success.
    if (s.flags & ASYNC_LOW_LATENCY) return true;
    s.flags |= ASYNC_LOW_LATENCY;
    return ::ioctl(fd, TIOCSSERIAL, &s) == 0;
#else
    (void)fd;
    return false;
#endif
}
