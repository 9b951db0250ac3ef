/* vavuriv_peakrss: runs a command and reports its peak resident memory.
 *
 *   vavuriv_peakrss CMD ARGS...
 *
 * Forks, executes CMD with ARGS (searched on PATH), waits for it and prints one line
 *
 *   vavuriv_peakrss: peak RSS 123.4 MB
 *
 * on standard error: the largest resident set of the waited-for child, from
 * getrusage(RUSAGE_CHILDREN) (MB = 10^6 bytes). The exit status is the command's own;
 * a command killed by a signal gives 128 + the signal number, one that cannot be
 * started 127. POSIX only. */

#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    pid_t pid;
    int status = 0;
    struct rusage ru;
    double mb;

    if (argc < 2) {
        fputs("usage: vavuriv_peakrss CMD ARGS...\n", stderr);
        return 2;
    }

    pid = fork();
    if (pid < 0) {
        fprintf(stderr, "vavuriv_peakrss: fork: %s\n", strerror(errno));
        return 127;
    }
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        fprintf(stderr, "vavuriv_peakrss: cannot run %s: %s\n", argv[1], strerror(errno));
        _exit(127);
    }

    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            fprintf(stderr, "vavuriv_peakrss: waitpid: %s\n", strerror(errno));
            return 127;
        }
    }

    if (getrusage(RUSAGE_CHILDREN, &ru) != 0) {
        fprintf(stderr, "vavuriv_peakrss: getrusage: %s\n", strerror(errno));
        return 127;
    }
#if defined(__APPLE__)
    mb = (double)ru.ru_maxrss / 1e6; /* bytes on macOS */
#else
    mb = (double)ru.ru_maxrss * 1024.0 / 1e6; /* kilobytes on Linux and the BSDs */
#endif
    fprintf(stderr, "vavuriv_peakrss: peak RSS %.1f MB\n", mb);

    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}
