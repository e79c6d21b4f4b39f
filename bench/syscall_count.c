/*
 * Counts, per thread, the calls this process makes to read, write, poll, select, ioctl, tcflush,
 * tcdrain and the sleep functions. Each wrapper replaces the C library's function of the same
 * name, bumps its counter, then forwards to the next definition found through dlsym(RTLD_NEXT),
 * which needs _GNU_SOURCE. bench_calls_start zeroes the counters and turns counting on.
 * bench_calls_stop turns it off, sums the counters and writes the by-name text that
 * bench_calls_by_name returns until the next stop on that thread.
 */
#define _GNU_SOURCE
#include "syscall_count.h"

#include <dlfcn.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/select.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

/* Indices into counts and kNames, with kCalls as their length; nanosleep, clock_nanosleep and
   usleep all share the Sleep slot. */
enum { Read, Write, Poll, Select, Ioctl, Flush, Drain, Sleep, kCalls };
static const char* const kNames[kCalls] = {"read", "write", "poll", "select", "ioctl", "tcflush", "tcdrain", "sleep"};

/* Thread-local, so a thread's calls land only in its own counters, and calls on other threads
   leave them alone. */
static _Thread_local int counting;
static _Thread_local long counts[kCalls];
static _Thread_local char byName[256];

static void note(int call)
{
    /* Calls made before start or after stop are not counted. */
    if (counting)
        ++counts[call];
}

void bench_calls_start(void)
{
    memset(counts, 0, sizeof counts);
    counting = 1;
}

long bench_calls_stop(void)
{
    counting = 0;
    long total = 0;
    size_t used = 0;
    /* Stays empty when no call was counted. */
    byName[0] = '\0';
    for (int i = 0; i < kCalls; ++i) {
        total += counts[i];
        /* Only calls with a nonzero count are listed, with ", " before every entry but the first:
           read 2 and poll 1 give "read 2, poll 1"; once used reaches the buffer's size, no more
           entries are appended. */
        if (counts[i] != 0 && used < sizeof byName)
            used += (size_t)snprintf(byName + used, sizeof byName - used, "%s%s %ld", used ? ", " : "", kNames[i],
                                     counts[i]);
    }
    /* The total still includes counts whose names were not appended. */
    return total;
}

const char* bench_calls_by_name(void) { return byName; }

/* The C library's own function of that name (of type `type`), looked up once. */
#define REAL(type, name)                                                                                               \
    static type* real;                                                                                                 \
    if (!real)                                                                                                         \
        real = (type*)dlsym(RTLD_NEXT, name);

/* Declared by the C library's headers only when the checks are on. */
typedef ssize_t read_chk_fn(int, void*, size_t, size_t);
typedef int poll_chk_fn(struct pollfd*, nfds_t, int, size_t);
typedef int ioctl_fn(int, unsigned long, void*);

ssize_t read(int fd, void* buf, size_t n)
{
    /* REAL keeps the looked-up pointer in a function-local static, so dlsym runs only on each
       wrapper's first call. */
    REAL(__typeof__(read), "read");
    note(Read);
    return real(fd, buf, n);
}

/* The fortified form of read that the C library's headers call when the checks are on; it counts
   as Read, so both forms are tallied. */
ssize_t __read_chk(int fd, void* buf, size_t n, size_t size)
{
    REAL(read_chk_fn, "__read_chk");
    note(Read);
    return real(fd, buf, n, size);
}

ssize_t write(int fd, const void* buf, size_t n)
{
    REAL(__typeof__(write), "write");
    note(Write);
    return real(fd, buf, n);
}

int poll(struct pollfd* fds, nfds_t n, int timeout)
{
    REAL(__typeof__(poll), "poll");
    note(Poll);
    return real(fds, n, timeout);
}

/* The fortified form of poll, counted as Poll. */
int __poll_chk(struct pollfd* fds, nfds_t n, int timeout, size_t size)
{
    REAL(poll_chk_fn, "__poll_chk");
    note(Poll);
    return real(fds, n, timeout, size);
}

int select(int n, fd_set* r, fd_set* w, fd_set* e, struct timeval* timeout)
{
    REAL(__typeof__(select), "select");
    note(Select);
    return real(n, r, w, e, timeout);
}

int ioctl(int fd, unsigned long request, ...)
{
    REAL(ioctl_fn, "ioctl");
    va_list args;
    va_start(args, request);
    /* One pointer-sized argument is taken from the variable arguments and passed on as ioctl's
       third argument. */
    void* arg = va_arg(args, void*);
    va_end(args);
    note(Ioctl);
    return real(fd, request, arg);
}

int tcflush(int fd, int queues)
{
    REAL(__typeof__(tcflush), "tcflush");
    note(Flush);
    return real(fd, queues);
}

int tcdrain(int fd)
{
    REAL(__typeof__(tcdrain), "tcdrain");
    note(Drain);
    return real(fd);
}

int nanosleep(const struct timespec* want, struct timespec* left)
{
    REAL(__typeof__(nanosleep), "nanosleep");
    note(Sleep);
    return real(want, left);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* want, struct timespec* left)
{
    REAL(__typeof__(clock_nanosleep), "clock_nanosleep");
    note(Sleep);
    return real(clock, flags, want, left);
}

int usleep(useconds_t us)
{
    REAL(__typeof__(usleep), "usleep");
    note(Sleep);
    return real(us);
}
