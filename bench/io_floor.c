/* The input and output work of a conversion without its parsing and formatting: what
 * the kernel and the memory cost on this machine however fast the code is.
 *
 *   vavuriv_io_floor OUT_DIR EXTRA_MB FILE...
 *
 * Reads each FILE whole into fresh memory, touches EXTRA_MB of further fresh memory (a
 * conversion's records and the rest of its peak), writes each file's bytes to a file of
 * its own in OUT_DIR and then all of them to one more file there: the bytes a
 * conversion reads and writes, give or take its formatting, with the same memory. */
#define _DEFAULT_SOURCE /* MAP_ANONYMOUS and MADV_HUGEPAGE beside POSIX */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if !defined(MAP_ANONYMOUS) && defined(MAP_ANON)
#define MAP_ANONYMOUS MAP_ANON
#endif

struct text {
  char* data;
  size_t size;
};

/* Fresh anonymous memory, in huge pages where the kernel offers them (as the
 * conversion's large buffers are). */
static char* fresh(size_t n) {
  void* p = mmap(NULL, n > 0 ? n : 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return NULL;
#ifdef MADV_HUGEPAGE
  madvise(p, n > 0 ? n : 1, MADV_HUGEPAGE);
#endif
  return p;
}

static int readWhole(const char* path, struct text* t) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return -1;
  }
  t->size = 0;
  t->data = fresh((size_t)st.st_size);
  if (t->data == NULL) {
    close(fd);
    return -1;
  }
  while (t->size < (size_t)st.st_size) {
    ssize_t got = read(fd, t->data + t->size, (size_t)st.st_size - t->size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    t->size += (size_t)got;
  }
  close(fd);
  return 0;
}

static int writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t put = write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return -1;
    p += put;
    n -= (size_t)put;
  }
  return 0;
}

static int writeFile(const char* dir, const char* name, const struct text* texts, int count) {
  char path[4096];
  if (snprintf(path, sizeof path, "%s/%s", dir, name) >= (int)sizeof path) return -1;
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return -1;
  int status = 0;
  for (int k = 0; k < count && status == 0; ++k) status = writeAll(fd, texts[k].data, texts[k].size);
  if (close(fd) != 0) status = -1;
  return status;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: vavuriv_io_floor OUT_DIR EXTRA_MB FILE...\n");
    return 2;
  }
  const char* dir = argv[1];
  const size_t extra = (size_t)strtoull(argv[2], NULL, 10) << 20;
  const int count = argc - 3;
  struct text* texts = calloc((size_t)count, sizeof *texts);
  if (texts == NULL) return 1;
  for (int k = 0; k < count; ++k) {
    if (readWhole(argv[3 + k], &texts[k]) != 0) {
      fprintf(stderr, "vavuriv_io_floor: cannot read %s\n", argv[3 + k]);
      return 1;
    }
  }
  char* more = fresh(extra);
  if (more == NULL) return 1;
  volatile char* touched = more;  /* every page written, none optimised away */
  for (size_t at = 0; at < extra; at += 4096) touched[at] = (char)at;
  for (int k = 0; k < count; ++k) {
    char name[32];
    snprintf(name, sizeof name, "fragment_%d.out", k + 1);
    if (writeFile(dir, name, &texts[k], 1) != 0) {
      fprintf(stderr, "vavuriv_io_floor: cannot write into %s\n", dir);
      return 1;
    }
  }
  if (writeFile(dir, "combined.out", texts, count) != 0) {
    fprintf(stderr, "vavuriv_io_floor: cannot write into %s\n", dir);
    return 1;
  }
  return 0;
}
