/* A Windows host application written in C, as hosts use vavuriv.dll: the DLL loaded
 * at run time with LoadLibrary, its three functions found with GetProcAddress by their
 * plain names, a conversion run by mainFunc on one thread while another thread polls
 * getConvertedFileCount and cancels.
 *
 *   vavuriv_windows_host OUTPUT_DIR FRAGMENT
 *
 * First converts FRAGMENT alone into OUTPUT_DIR\single, then nothing into
 * OUTPUT_DIR\empty, then the same fragment 40 times into OUTPUT_DIR\cancelled,
 * cancelling as soon as the counter shows the first fragment done. The cancel may land
 * anywhere; what holds wherever it lands is checked: the counter never falls, it ends
 * at the number of fragment files written, the combined case and the bus-number table
 * are written, and the table holds as many rows per converted fragment as the single
 * conversion's table. Lines end with CR LF. Exit status 0 when every check holds, 1
 * otherwise (each failed check is printed).
 */
#include <windows.h>

#include <process.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef void(__cdecl* MainFunc)(const char* const*, int, const char*);
typedef int(__cdecl* CountFunc)(void);
typedef void(__cdecl* CancelFunc)(void);

static MainFunc convert;
static CountFunc converted;
static CancelFunc cancel;
static int failures;

#define CHECK(condition)                                                  \
  do {                                                                    \
    if (!(condition)) {                                                   \
      printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                         \
    }                                                                     \
  } while (0)

enum { kFragments = 40 };
static const char kTableHeader[] = "Input Fragment, Original Bus Number, New Assigned Bus Number\r\n";

/* A folder that exists and is empty: made when missing, its files removed otherwise. */
static void freshFolder(const char* folder) {
  char pattern[MAX_PATH + 8];
  WIN32_FIND_DATAA entry;
  HANDLE find;
  CreateDirectoryA(folder, NULL);
  snprintf(pattern, sizeof pattern, "%s\\*", folder);
  find = FindFirstFileA(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      char path[MAX_PATH + 8];
      snprintf(path, sizeof path, "%s\\%s", folder, entry.cFileName);
      DeleteFileA(path);
    }
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}

/* The number of files of `folder` whose names begin with `prefix`. */
static int countFiles(const char* folder, const char* prefix) {
  char pattern[MAX_PATH + 8];
  WIN32_FIND_DATAA entry;
  HANDLE find;
  int n = 0;
  snprintf(pattern, sizeof pattern, "%s\\%s*", folder, prefix);
  find = FindFirstFileA(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do ++n;
  while (FindNextFileA(find, &entry));
  FindClose(find);
  return n;
}

/* The whole of a file, or NULL; its size in *size. */
static char* readWhole(const char* folder, const char* name, long* size) {
  char path[MAX_PATH + 8];
  FILE* f;
  char* text;
  snprintf(path, sizeof path, "%s\\%s", folder, name);
  f = fopen(path, "rb");
  if (f == NULL) return NULL;
  fseek(f, 0, SEEK_END);
  *size = ftell(f);
  fseek(f, 0, SEEK_SET);
  text = malloc((size_t)*size + 1);
  if (text != NULL) {
    *size = (long)fread(text, 1, (size_t)*size, f);
    text[*size] = '\0';
  }
  fclose(f);
  return text;
}

/* The lines of a text, each of which must end with CR LF; -1 when one does not. */
static int crlfLines(const char* text, long size) {
  int lines = 0;
  long k;
  for (k = 0; k < size; ++k) {
    if (text[k] != '\n') continue;
    if (k == 0 || text[k - 1] != '\r') return -1;
    ++lines;
  }
  return size > 0 && text[size - 1] != '\n' ? -1 : lines;
}

struct Run {
  const char* const* names;
  int count;
  const char* folder;
  volatile LONG done;
};

static unsigned __stdcall convertThread(void* argument) {
  struct Run* run = argument;
  convert(run->names, run->count, run->folder);
  InterlockedExchange(&run->done, 1);
  return 0;
}

struct Poll {
  struct Run* run;
  int fell;     /* the counter was seen to fall */
  int highest;  /* the highest value seen */
};

/* Polls the counter until the conversion ends; cancels once it shows a fragment done. */
static unsigned __stdcall pollThread(void* argument) {
  struct Poll* poll = argument;
  int cancelled = 0;
  while (!InterlockedCompareExchange(&poll->run->done, 0, 0)) {
    const int n = converted();
    if (n < poll->highest) poll->fell = 1;
    if (n > poll->highest) poll->highest = n;
    if (n >= 1 && !cancelled) {
      cancel();
      cancelled = 1;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  HMODULE dll;
  char single[MAX_PATH], empty[MAX_PATH], cancelled[MAX_PATH];
  const char* names[kFragments];
  struct Run run;
  struct Poll poll;
  HANDLE threads[2];
  char* table;
  long size = 0;
  int rowsPerFragment = -1, k;

  if (argc != 3) {
    fprintf(stderr, "usage: %s OUTPUT_DIR FRAGMENT\n", argv[0]);
    return 2;
  }
  /* The DLL beside this program: the folder of the executable is searched first. */
  dll = LoadLibraryA("vavuriv.dll");
  if (dll == NULL) {
    printf("LoadLibrary(vavuriv.dll) failed: error %lu\n", GetLastError());
    return 1;
  }
  convert = (MainFunc)(void (*)(void))GetProcAddress(dll, "mainFunc");
  converted = (CountFunc)(void (*)(void))GetProcAddress(dll, "getConvertedFileCount");
  cancel = (CancelFunc)(void (*)(void))GetProcAddress(dll, "cancelConversion");
  CHECK(convert != NULL);
  CHECK(converted != NULL);
  CHECK(cancel != NULL);
  if (failures > 0) return 1;
  CHECK(converted() == 0); /* nothing converted since the DLL was loaded */

  CreateDirectoryA(argv[1], NULL);
  snprintf(single, sizeof single, "%s\\single", argv[1]);
  snprintf(empty, sizeof empty, "%s\\empty", argv[1]);
  snprintf(cancelled, sizeof cancelled, "%s\\cancelled", argv[1]);
  for (k = 0; k < kFragments; ++k) names[k] = argv[2];

  /* One fragment, on this thread, with a cancel before the call (which is lost). */
  freshFolder(single);
  cancel();
  convert(names, 1, single);
  CHECK(converted() == 1);
  CHECK(countFiles(single, "Out_fragment_1_") == 1);
  CHECK(countFiles(single, "Out_combo.raw") == 1);
  table = readWhole(single, "Out_global_mapper.csv", &size);
  CHECK(table != NULL);
  if (table != NULL) {
    rowsPerFragment = crlfLines(table, size) - 1;
    CHECK(rowsPerFragment > 0);
    CHECK(strncmp(table, kTableHeader, strlen(kTableHeader)) == 0);
    free(table);
  }

  /* Nothing to convert: the counter goes back to 0, the table is its header alone. */
  freshFolder(empty);
  convert(NULL, 0, empty);
  CHECK(converted() == 0);
  table = readWhole(empty, "Out_global_mapper.csv", &size);
  CHECK(table != NULL && strcmp(table, kTableHeader) == 0);
  free(table);
  CHECK(countFiles(empty, "Out_combo.raw") == 1);

  /* Many fragments on another thread, polled and cancelled from a third. The counter
   * is 0 until this conversion converts its first fragment, so the cancel comes while
   * it runs. */
  freshFolder(cancelled);
  run.names = names;
  run.count = kFragments;
  run.folder = cancelled;
  run.done = 0;
  poll.run = &run;
  poll.fell = 0;
  poll.highest = 0;
  threads[0] = (HANDLE)_beginthreadex(NULL, 0, convertThread, &run, 0, NULL);
  threads[1] = (HANDLE)_beginthreadex(NULL, 0, pollThread, &poll, 0, NULL);
  CHECK(threads[0] != 0 && threads[1] != 0);
  if (threads[0] == 0 || threads[1] == 0) return 1;
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  CloseHandle(threads[0]);
  CloseHandle(threads[1]);

  CHECK(!poll.fell);
  CHECK(poll.highest <= converted());
  CHECK(converted() >= 1 && converted() <= kFragments);
  CHECK(converted() == countFiles(cancelled, "Out_fragment_"));
  CHECK(countFiles(cancelled, "Out_combo.raw") == 1);
  table = readWhole(cancelled, "Out_global_mapper.csv", &size);
  CHECK(table != NULL);
  if (table != NULL) {
    CHECK(crlfLines(table, size) == 1 + converted() * rowsPerFragment);
    free(table);
  }
  printf("%d of %d fragments converted before the cancel took effect\n", converted(), kFragments);

  FreeLibrary(dll);
  if (failures > 0) printf("%d checks failed\n", failures);
  return failures > 0 ? 1 : 0;
}
