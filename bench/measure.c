/* Runs a command and reports its wall time and peak resident memory:
 *
 *   measure REPORT STDOUT COMMAND [ARGS...]
 *
 * runs COMMAND with its standard output in the file STDOUT (created or truncated) and
 * appends one line "SECONDS MAXRSS_KB EXIT_STATUS CPU_SECONDS" to REPORT (wall time, peak
 * resident memory, exit status, user and system time). Used by bench/run.sh, so the
 * benchmark needs no extra package.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: measure REPORT STDOUT COMMAND [ARGS...]\n");
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
      perror("measure: standard output file");
      _exit(127);
    }
    dup2(out, 1);
    close(out);
    execvp(argv[3], argv + 3);
    perror("measure: exec");
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0) {
    perror("measure: wait");
    return 1;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  FILE* out = fopen(argv[1], "a");
  if (out == NULL) {
    perror("measure: report file");
    return 1;
  }
  double cpu = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  fprintf(out, "%.3f %ld %d %.3f\n", seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1, cpu);
  fclose(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
