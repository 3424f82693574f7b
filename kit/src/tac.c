/* tac: write each file with its records in reverse order.
 * Options: -b (the separator starts a record), -s STRING (the separator;
 * default newline; an empty one is the NUL byte), -r (the separator is a
 * basic regular expression), and their long names. Each file is reversed
 * on its own. */
#include <regex.h>
#include <stdlib.h>
#include <string.h>

#include "kit.h"

static const char* separator = "\n";
static size_t separator_len = 1;
static bool before;
static bool as_regex;
static regex_t pattern;

/* A separator found in the text: [start, end). */
typedef struct {
  size_t start;
  size_t end;
} span;

/* The rightmost start p of the separator with p + separator_len <= limit. */
static bool find_last_string(const kit_buf* text, size_t limit, span* found) {
  if (separator_len > limit) return false;
  for (size_t p = limit - separator_len + 1; p-- > 0;) {
    if (memcmp(text->data + p, separator, separator_len) == 0) {
      found->start = p;
      found->end = p + separator_len;
      return true;
    }
  }
  return false;
}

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

static void put_record(const kit_buf* text, span separator_found, size_t* record_end) {
  size_t record_start = before ? separator_found.start : separator_found.end;
  fwrite(text->data + record_start, 1, *record_end - record_start, stdout);
  *record_end = record_start;
}

/* Matching runs from the end, so that overlapping separators split where
 * a backward reader finds them. */
static void reverse_by_string(const kit_buf* text) {
  size_t record_end = text->len;
  size_t limit = text->len;
  span found;
  while (find_last_string(text, limit, &found)) {
    put_record(text, found, &record_end);
    limit = found.start;
  }
  fwrite(text->data, 1, record_end, stdout);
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
    put_record(text, found, &record_end);
    limit = found.start;
  }
  fwrite(text->data, 1, record_end, stdout);
  free(starts);
}

/* regexec counts offsets in regoff_t, which may be narrower than size_t. */
static bool fits_pattern_offsets(size_t len) {
  regoff_t offset = (regoff_t)len;
  return offset >= 0 && (size_t)offset == len;
}

static void compile_separator(void) {
  if (separator_len == 0) kit_die(EXIT_FAILURE, "separator cannot be empty");
  int error = regcomp(&pattern, separator, REG_NEWLINE);
  if (error != 0) {
    char message[256];
    regerror(error, &pattern, message, sizeof message);
    kit_die(EXIT_FAILURE, "%s", message);
  }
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
  char* const* files = kit_operand_files(&options);
  int status = EXIT_SUCCESS;
  kit_buf text = {0};
  for (; *files != NULL; ++files) {
    FILE* in = kit_open(*files);
    if (in == NULL) {
      status = EXIT_FAILURE;
      continue;
    }
    text.len = 0;
    kit_read_all(in, &text);
    if (!kit_close(in, *files)) {
      status = EXIT_FAILURE;
    } else if (as_regex && !fits_pattern_offsets(text.len)) {
      kit_warn("%s: too large to search with a regular expression", *files);
      status = EXIT_FAILURE;
    } else if (as_regex) {
      reverse_by_pattern(&text);
    } else {
      reverse_by_string(&text);
    }
  }
  kit_buf_free(&text);
  if (as_regex) regfree(&pattern);
  return kit_finish(status, EXIT_FAILURE);
}
