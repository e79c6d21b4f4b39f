/* Counts the system calls this process makes through the C library's
 * wrappers of the calls a serial line uses (read, write, poll, ioctl, flush,
 * sleep), on the thread that asks, while counting is on. Defined in the
 * benchmark program, these wrappers are found before the C library's by the
 * program and by the component's library alike; each passes its call on. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Starts counting on this thread, from zero. */
void bench_calls_start(void);
/* Stops counting; the calls counted. */
long bench_calls_stop(void);
/* The calls counted last, by name ("read 2, poll 1"), for stderr. */
const char* bench_calls_by_name(void);

#ifdef __cplusplus
}
#endif
