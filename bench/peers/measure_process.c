/* Runs one command and prints "CPU-SECONDS WALL-SECONDS PEAK-KIB PAGE-FAULTS" (the minor
 * faults: pages the system had to map in as the process touched them) to standard error.
 *
 * The comparison script starts every measured command through this small program:
 * a process forked straight from the script would count the script's own memory in
 * its peak, since Linux carries the peak of the forked image across exec. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: measure_process COMMAND [ARG...]\n", stderr);
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 127;
  clock_gettime(CLOCK_MONOTONIC, &end);
  double user = (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec / 1e6;
  double cpu = user + (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec / 1e6;
  double wall = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  fprintf(stderr, "\nmeasure_process: %.6f %.6f %ld %ld %.6f\n", cpu, wall, usage.ru_maxrss,
          usage.ru_minflt, user);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
