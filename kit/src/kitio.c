/* Messages, opening of inputs and the final flush shared by all programs. */
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kit.h"

const char* kit_name = "kit";
static const char* kit_usage_text = "";

/* Output still buffered when a program ends through exit() goes out as
 * stdio's would. */
static void kit_flush_at_exit(void) { kit_write_flush(); }

void kit_init(int argc, char** argv, const char* usage) {
  if (argc > 0 && argv[0] != NULL && argv[0][0] != '\0') {
    const char* slash = strrchr(argv[0], '/');
    kit_name = slash != NULL ? slash + 1 : argv[0];
  }
  kit_usage_text = usage;
  atexit(kit_flush_at_exit);
}

static void kit_vwarn(const char* format, va_list args) {
  /* keep the order of output and messages on a terminal */
  fflush(stdout);
  kit_write_flush();
  fprintf(stderr, "%s: ", kit_name);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
}

void kit_warn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  kit_vwarn(format, args);
  va_end(args);
}

void kit_warn_errno(const char* what) {
  const char* reason = strerror(errno); /* before anything else can touch errno */
  kit_warn("%s: %s", what, reason);
}

void kit_die(int status, const char* format, ...) {
  va_list args;
  va_start(args, format);
  kit_vwarn(format, args);
  va_end(args);
  exit(status);
}

void kit_print_usage(FILE* stream) { fprintf(stream, "usage: %s %s\n", kit_name, kit_usage_text); }

void kit_usage(int status) {
  kit_print_usage(stderr);
  exit(status);
}

FILE* kit_open(const char* path) {
  if (strcmp(path, "-") == 0) return stdin;
  FILE* file = fopen(path, "r");
  if (file == NULL) kit_warn_errno(path);
  return file;
}

bool kit_close(FILE* file, const char* path) {
  bool ok = !ferror(file);
  int saved = errno;
  if (file == stdin) {
    clearerr(stdin); /* "-" may be named again and read to its end once more */
  } else {
    fclose(file);
  }
  if (!ok) {
    errno = saved;
    kit_warn_errno(strcmp(path, "-") == 0 ? "standard input" : path);
  }
  return ok;
}

int kit_finish(int status, int trouble) {
  if (!kit_write_flush() || fflush(stdout) != 0 || ferror(stdout)) {
    kit_warn_errno("write error");
    return trouble;
  }
  return status;
}

void kit_file_header(const char* path, bool* first) {
  printf("%s==> %s <==\n", *first ? "" : "\n", strcmp(path, "-") == 0 ? "standard input" : path);
  *first = false;
}
