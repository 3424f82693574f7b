/* tac: write each file with its records in reverse order.
 * Options: -b (the separator starts a record), -s STRING (the separator;
 * default newline; an empty one is the NUL byte), -r (the separator is a
 * basic regular expression), and their long names. Each file is reversed
 * on its own. A regular file is read from its end a block at a time; any
 * other input is first copied to a temporary file, removed as soon as it
 * is made, so that memory stays bounded whatever the input's size. With
 * -r the input is held in memory. */
#include <errno.h>
#include <regex.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit.h"

static const char* separator = "\n";
static size_t separator_len = 1;
static bool before;
static bool as_regex;
static regex_t pattern;

/* --- a string separator, from the end of a file ----------------------------- */

/* A part of the file in memory: data holds [start, end). */
typedef struct {
  int fd;
  char* data;
  size_t cap;
  off_t start, end;
} file_part;

static bool read_part(file_part* part, off_t start, off_t end) {
  size_t size = (size_t)(end - start);
  for (size_t done = 0; done < size;) {
    ssize_t got = pread(part->fd, part->data + done, size - done, start + (off_t)done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO; /* the file shrank under us */
      return false;
    }
    done += (size_t)got;
  }
  part->start = start;
  part->end = end;
  return true;
}

/* Writes [from, to) of the file: from the part in memory when it holds it,
 * else read again a block at a time (a record longer than a block). */
static bool write_range(file_part* part, off_t from, off_t to) {
  if (from >= part->start && to <= part->end) {
    kit_write(part->data + (from - part->start), (size_t)(to - from));
    return true;
  }
  file_part copy = {.fd = part->fd, .data = kit_alloc(KIT_BLOCK), .cap = KIT_BLOCK};
  bool ok = true;
  for (off_t at = from; ok && at < to; at = copy.end) {
    off_t end = to - at < KIT_BLOCK ? to : at + KIT_BLOCK;
    ok = read_part(&copy, at, end);
    if (ok) kit_write(copy.data, (size_t)(end - at));
  }
  free(copy.data);
  return ok;
}

/* The last separator that starts in [first, last], or NULL. */
static const char* last_separator(const char* first, const char* last) {
  char lead = separator[0];
  for (const char* p = last; p >= first; --p) {
    if (*p == lead && (separator_len == 1 || memcmp(p, separator, separator_len) == 0)) return p;
  }
  return NULL;
}

/* Finds separators from the end of the file, a block at a time; blocks
 * overlap by one separator length less one byte, so that a separator
 * across two blocks is seen. Overlapping separators split where a
 * backward reader finds them: the next one must end before the last one
 * starts. */
static bool reverse_file(int fd, off_t size) {
  size_t block = KIT_BLOCK > 2 * separator_len ? KIT_BLOCK : 2 * separator_len;
  file_part part = {.fd = fd, .data = kit_alloc(block), .cap = block};
  off_t record_end = size, limit = size;
  bool ok = true;
  for (off_t high = size; ok && high >= (off_t)separator_len;) {
    off_t low = high > (off_t)block ? high - (off_t)block : 0;
    if (!(ok = read_part(&part, low, high))) break;
    off_t last = (limit < high ? limit : high) - (off_t)separator_len;
    const char* p = last >= low ? last_separator(part.data, part.data + (last - low)) : NULL;
    while (ok && p != NULL) {
      off_t at = low + (p - part.data);
      off_t record_start = before ? at : at + (off_t)separator_len;
      ok = write_range(&part, record_start, record_end);
      record_end = record_start;
      limit = at;
      p = at - low >= (off_t)separator_len ? last_separator(part.data, p - separator_len) : NULL;
    }
    if (low == 0) break;
    high = low + (off_t)separator_len - 1;
  }
  if (ok) ok = write_range(&part, 0, record_end);
  free(part.data);
  return ok;
}

/* --- a regular expression, in memory --------------------------------------- */

/* A separator found in the text: [start, end). */
typedef struct {
  size_t start;
  size_t end;
} span;

/* The longest non-empty match of the pattern that starts at `start` and
 * ends by `limit`. REG_STARTEND lets the text hold NUL bytes. The text
 * goes on after `limit`, so "$" matches there only before a newline. */
static bool match_at(const kit_buf* text, size_t start, size_t limit, size_t* end) {
  regmatch_t match = {(regoff_t)start, (regoff_t)limit};
  int flags = REG_STARTEND;
  if (limit < text->len && text->data[limit] != '\n') flags |= REG_NOTEOL;
  if (regexec(&pattern, text->data, 1, &match, flags) != 0) return false;
  if ((size_t)match.rm_so != start || match.rm_eo == match.rm_so) return false;
  *end = (size_t)match.rm_eo;
  return true;
}

/* Every place where a match may start, ascending: one forward search from
 * after each start found, so the text is not searched once per byte. */
static size_t* match_starts(const kit_buf* text, size_t* count) {
  size_t cap = 64, n = 0;
  size_t* starts = kit_alloc(cap * sizeof *starts);
  for (size_t from = 0; from < text->len;) {
    regmatch_t match = {(regoff_t)from, (regoff_t)text->len};
    if (regexec(&pattern, text->data, 1, &match, REG_STARTEND) != 0) break;
    if (match.rm_eo > match.rm_so) {
      if (n == cap) starts = kit_realloc(starts, (cap *= 2) * sizeof *starts);
      starts[n++] = (size_t)match.rm_so;
    }
    from = (size_t)match.rm_so + 1;
  }
  *count = n;
  return starts;
}

/* From the end as well: the separator is the match that starts last before
 * the previous one, and may not reach into it. */
static void reverse_by_pattern(const kit_buf* text) {
  size_t count;
  size_t* starts = match_starts(text, &count);
  size_t record_end = text->len;
  size_t limit = text->len;
  for (size_t i = count; i-- > 0;) {
    span found = {starts[i], 0};
    if (found.start >= limit || !match_at(text, found.start, limit, &found.end)) continue;
    size_t record_start = before ? found.start : found.end;
    kit_write(text->data + record_start, record_end - record_start);
    record_end = record_start;
    limit = found.start;
  }
  kit_write(text->data, record_end);
  free(starts);
}

/* regexec counts offsets in regoff_t, which may be narrower than size_t. */
static bool fits_pattern_offsets(size_t len) {
  regoff_t offset = (regoff_t)len;
  return offset >= 0 && (size_t)offset == len;
}

/* The end of the bracket expression that starts at `open` ('['), or NULL
 * when it is not closed. */
static const char* bracket_end(const char* open) {
  const char* p = open + 1;
  if (*p == '^') ++p;
  if (*p == ']') ++p;
  for (; *p != '\0' && *p != ']'; ++p) {
    if (p[0] == '[' && (p[1] == ':' || p[1] == '=' || p[1] == '.')) {
      const char* close = p + 2;
      while (*close != '\0' && !(close[0] == p[1] && close[1] == ']')) ++close;
      if (*close == '\0') return NULL;
      p = close + 1;
    }
  }
  return *p == ']' ? p : NULL;
}

/* The separator with each non-matching list [^...] widened to
 * \([^...]\|NEWLINE\): compiled with REG_NEWLINE, so that ^ and $ match at
 * line ends and . never matches a newline, a non-matching list would not
 * match one either, which it does in a basic regular expression. Back-
 * references are renumbered past the groups added; when one would pass
 * \9, the separator is kept as it is. */
static char* widen_non_matching_lists(const char* text) {
  kit_buf out = {0};
  int shift[10] = {0}; /* groups added before each group of the text */
  int groups = 0, added = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '\\' && p[1] != '\0') {
      char escaped = p[1];
      if (escaped == '(' && groups < 9) shift[++groups] = added;
      if (escaped >= '1' && escaped <= '9') {
        int renumbered = escaped - '0' + (escaped - '0' <= groups ? shift[escaped - '0'] : 0);
        if (renumbered > 9) {
          kit_buf_free(&out);
          kit_buf_append(&out, text, strlen(text) + 1);
          return out.data;
        }
        escaped = (char)('0' + renumbered);
      }
      kit_buf_push(&out, '\\');
      kit_buf_push(&out, escaped);
      ++p;
      continue;
    }
    const char* close = p[0] == '[' ? bracket_end(p) : NULL;
    if (close == NULL || p[1] != '^') {
      size_t len = close != NULL ? (size_t)(close - p) + 1 : 1;
      kit_buf_append(&out, p, len);
      p += len - 1;
      continue;
    }
    kit_buf_append(&out, "\\(", 2);
    kit_buf_append(&out, p, (size_t)(close - p) + 1);
    kit_buf_append(&out, "\\|\n\\)", 5);
    ++added;
    p = close;
  }
  kit_buf_push(&out, '\0');
  return out.data;
}

static void compile_separator(void) {
  if (separator_len == 0) kit_die(EXIT_FAILURE, "separator cannot be empty");
  char* widened = widen_non_matching_lists(separator);
  int error = regcomp(&pattern, widened, REG_NEWLINE);
  free(widened);
  if (error != 0) {
    char message[256];
    regerror(error, &pattern, message, sizeof message);
    kit_die(EXIT_FAILURE, "%s", message);
  }
}

/* --- the inputs -------------------------------------------------------------- */

/* A copy of an input that cannot seek, in a temporary file removed at once,
 * so that nothing is left behind however the program ends. Returns its
 * descriptor and size, or -1 after a message. */
static int spill(kit_input* in, off_t* size) {
  const char* directory = getenv("TMPDIR");
  if (directory == NULL || directory[0] == '\0') directory = "/tmp";
  char* path = kit_alloc(strlen(directory) + sizeof "/tacXXXXXX");
  strcpy(path, directory);
  strcat(path, "/tacXXXXXX");
  int fd = mkstemp(path);
  if (fd < 0) {
    kit_warn("cannot create a temporary file in '%s': %s", directory, strerror(errno));
    free(path);
    return -1;
  }
  unlink(path);
  free(path);
  *size = 0;
  const char* block;
  size_t got;
  while ((got = kit_input_block(in, &block)) > 0) {
    for (size_t done = 0; done < got;) {
      ssize_t wrote = write(fd, block + done, got - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        kit_warn("%s: %s", "temporary file", strerror(wrote < 0 ? errno : EIO));
        close(fd);
        return -1;
      }
      done += (size_t)wrote;
    }
    *size += (off_t)got;
  }
  return fd;
}

static bool reverse_by_string(kit_input* in) {
  struct stat status;
  if (fstat(in->fd, &status) == 0 && S_ISREG(status.st_mode) && lseek(in->fd, 0, SEEK_CUR) == 0) {
    if (reverse_file(in->fd, status.st_size)) return true;
    kit_warn_errno(strcmp(in->name, "-") == 0 ? "standard input" : in->name);
    return false;
  }
  off_t size;
  int copy = spill(in, &size);
  if (copy < 0) return false;
  bool ok = reverse_file(copy, size);
  if (!ok) kit_warn_errno("temporary file");
  close(copy);
  return ok;
}

static bool reverse_input(kit_input* in, void* context) {
  (void)context;
  if (!as_regex) return reverse_by_string(in);
  kit_buf text = {0};
  const char* block;
  size_t got;
  while ((got = kit_input_block(in, &block)) > 0) kit_buf_append(&text, block, got);
  bool ok = in->error != 0 || fits_pattern_offsets(text.len);
  if (!ok) {
    kit_warn("%s: too large to search with a regular expression", in->name);
  } else if (in->error == 0) {
    reverse_by_pattern(&text);
  }
  kit_buf_free(&text);
  return ok;
}

static const kit_long_option long_options[] = {
    {"before", KIT_NO_ARGUMENT, 'b'},
    {"regex", KIT_NO_ARGUMENT, 'r'},
    {"separator", KIT_REQUIRED_ARGUMENT, 's'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-br] [-s SEPARATOR] [FILE]...");
  kit_options options;
  kit_options_begin(&options, argc, argv, "brs:", long_options);
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'b':
        before = true;
        break;
      case 'r':
        as_regex = true;
        break;
      case 's':
        separator = options.argument;
        separator_len = strlen(options.argument);
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  if (as_regex) {
    compile_separator();
  } else if (separator_len == 0) {
    separator_len = 1; /* the NUL that ends the empty string */
  }
  int status = kit_each_file(kit_operand_files(&options), &(kit_each){.process = reverse_input});
  if (as_regex) regfree(&pattern);
  return kit_finish(status, EXIT_FAILURE);
}
