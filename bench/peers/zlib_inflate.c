/* The plain zlib peer of `msgtool extract`: inflates a gzip file to standard output. */
#include <stdio.h>
#include <zlib.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: zlib_inflate FILE.gz\n", stderr);
    return 2;
  }
  gzFile in = gzopen(argv[1], "rb");
  if (in == NULL) return 1;
  gzbuffer(in, 1 << 17);
  static char buffer[1 << 17];
  int n;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) {
    if (fwrite(buffer, 1, (size_t)n, stdout) != (size_t)n) return 1;
  }
  if (n < 0 || gzclose(in) != Z_OK) return 1;
  return fflush(stdout) == 0 ? 0 : 1;
}
