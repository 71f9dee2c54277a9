/* The floor of a polling design: a loop that does nothing but wait up to 1 ms on a descriptor
 * that never becomes readable and read the clock four times, as the viewer's main loop reads the
 * tick count once per timer. scripts/measure-cpu.sh runs it beside the viewer.
 * Usage: bare_loop [seconds]   (runs until killed without an argument) */
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    int ends[2];
    if (pipe(ends) != 0)
        return 1;
    double seconds = argc > 1 ? atof(argv[1]) : 0;
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    volatile long sum = 0;
    for (;;) {
        struct pollfd watch = {ends[0], POLLIN, 0};
        poll(&watch, 1, 1);
        for (int i = 0; i < 4; ++i) {
            clock_gettime(CLOCK_MONOTONIC, &now);
            sum += now.tv_nsec;
        }
        if (seconds > 0 &&
            (now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9 >= seconds)
            return 0;
    }
}
