/* The command-line scan every program shares: short options in clusters,
 * long options with unambiguous prefixes and --name=VALUE, options among
 * the operands unless a program asks for them first, and "--" ending them.
 * It is written out here rather than left to getopt, which stops at the
 * first operand under the POSIX definitions the kit compiles with. */
#include <stdlib.h>
#include <string.h>

#include "kit.h"

enum { KEY_HELP = -2, KEY_VERSION = -3 };

static const kit_long_option standard_options[] = {
    {"help", KIT_NO_ARGUMENT, KEY_HELP},
    {"version", KIT_NO_ARGUMENT, KEY_VERSION},
    {NULL, KIT_NO_ARGUMENT, 0},
};

_Noreturn static void usage_error(const kit_options* options) { kit_usage(options->failure); }

void kit_options_begin(kit_options* options, int argc, char** argv, const char* shorts, const kit_long_option* longs) {
  memset(options, 0, sizeof *options);
  options->shorts = shorts;
  options->longs = longs;
  options->failure = EXIT_FAILURE;
  options->argc = argc;
  options->argv = argv;
  options->next = 1;
  options->operands = kit_alloc(((size_t)(argc > 0 ? argc : 0) + 1) * sizeof *options->operands);
  options->operands[0] = NULL;
}

static void add_operand(kit_options* options, char* word) {
  options->operands[options->operand_count++] = word;
  options->operands[options->operand_count] = NULL;
  if (!options->dashes_seen) options->free_operands = options->operand_count;
}

/* --- long options --------------------------------------------------- */

/* The entry named `name` (of `len` bytes) exactly, else the only one it is
 * a prefix of. *ambiguous tells a prefix of several. */
static const kit_long_option* find_in(const kit_long_option* table, const char* name, size_t len,
                                      const kit_long_option** prefix_match, bool* ambiguous) {
  for (; table != NULL && table->name != NULL; ++table) {
    if (strncmp(table->name, name, len) != 0) continue;
    if (table->name[len] == '\0') return table;
    if (*prefix_match == NULL) {
      *prefix_match = table;
    } else if ((*prefix_match)->key != table->key || (*prefix_match)->argument != table->argument) {
      *ambiguous = true;
    }
  }
  return NULL;
}

static const kit_long_option* find_long(const kit_options* options, const char* word, size_t len) {
  const kit_long_option* prefix_match = NULL;
  bool ambiguous = false;
  if (len == 0) { /* "--=VALUE" names no option, not every one */
    kit_warn("unrecognized option '--%s'", word);
    usage_error(options);
  }
  const kit_long_option* exact = find_in(options->longs, word, len, &prefix_match, &ambiguous);
  if (exact == NULL) exact = find_in(standard_options, word, len, &prefix_match, &ambiguous);
  if (exact != NULL) return exact;
  if (ambiguous) {
    kit_warn("option '--%.*s' is ambiguous", (int)len, word);
    usage_error(options);
  }
  if (prefix_match == NULL) {
    kit_warn("unrecognized option '--%.*s'", (int)len, word);
    usage_error(options);
  }
  return prefix_match;
}

_Noreturn void kit_answer_standard_option(bool help) {
  if (help) {
    kit_print_usage(stdout);
  } else {
    printf("%s (kiln kit) %s\n", kit_name, KIT_VERSION);
  }
  exit(kit_finish(EXIT_SUCCESS, EXIT_FAILURE));
}

/* `word` is the text after "--". */
static int long_option(kit_options* options, char* word) {
  char* equals = strchr(word, '=');
  size_t len = equals != NULL ? (size_t)(equals - word) : strlen(word);
  const kit_long_option* option = find_long(options, word, len);
  options->argument = NULL;
  if (equals != NULL) {
    if (option->argument == KIT_NO_ARGUMENT) {
      kit_warn("option '--%s' doesn't allow an argument", option->name);
      usage_error(options);
    }
    options->argument = equals + 1;
  } else if (option->argument == KIT_REQUIRED_ARGUMENT) {
    if (options->next >= options->argc) {
      kit_warn("option '--%s' requires an argument", option->name);
      usage_error(options);
    }
    options->argument = options->argv[options->next++];
  }
  if (option->key == KEY_HELP || option->key == KEY_VERSION) kit_answer_standard_option(option->key == KEY_HELP);
  return option->key;
}

/* --- short options -------------------------------------------------- */

static int short_option(kit_options* options) {
  char letter = *options->cluster++;
  /* The letter's entry in the short-option string: the letter, then ':'
   * when it takes a value, "::" when the value is optional. */
  const char* entry = letter != ':' ? strchr(options->shorts, letter) : NULL;
  options->argument = NULL;
  if (entry == NULL) {
    kit_warn("invalid option -- '%c'", letter);
    usage_error(options);
  }
  if (entry[1] == ':') {
    bool optional = entry[2] == ':';
    if (*options->cluster != '\0') {
      options->argument = (char*)options->cluster;
    } else if (!optional) {
      if (options->next >= options->argc) {
        kit_warn("option requires an argument -- '%c'", letter);
        usage_error(options);
      }
      options->argument = options->argv[options->next++];
    }
    options->cluster = NULL;
  } else if (*options->cluster == '\0') {
    options->cluster = NULL;
  }
  return (unsigned char)letter;
}

/* --- the scan ------------------------------------------------------- */

static bool is_option_word(const kit_options* options, const char* word) {
  if (word[0] != '-' || word[1] == '\0') return false;
  return options->is_operand == NULL || !options->is_operand(word);
}

int kit_next_option(kit_options* options) {
  if (options->cluster != NULL) return short_option(options);
  while (options->next < options->argc) {
    char* word = options->argv[options->next++];
    if (options->ended || !is_option_word(options, word)) {
      add_operand(options, word);
      if (options->in_order) options->ended = true;
      continue;
    }
    if (word[1] == '-') {
      if (word[2] == '\0') {
        options->ended = options->dashes_seen = true;
        continue;
      }
      return long_option(options, word + 2);
    }
    options->cluster = word + 1;
    return short_option(options);
  }
  return -1;
}

char* const* kit_operand_files(const kit_options* options) {
  static char* const standard_input[] = {"-", NULL};
  return options->operand_count > 0 ? options->operands : standard_input;
}

void kit_check_operands(const kit_options* options, size_t most) {
  if (options->operand_count <= most) return;
  kit_warn("extra operand '%s'", options->operands[most]);
  usage_error(options);
}

void kit_require_operands(const kit_options* options, size_t least) {
  size_t count = options->operand_count;
  if (count >= least) return;
  if (count == 0) {
    kit_warn("missing operand");
  } else {
    kit_warn("missing operand after '%s'", options->operands[count - 1]);
  }
  usage_error(options);
}

char* kit_digit_option_text(int digit, const char* rest) {
  size_t len = rest != NULL ? strlen(rest) : 0;
  char* text = kit_alloc(len + 2);
  text[0] = (char)digit;
  if (len > 0) memcpy(text + 1, rest, len);
  text[len + 1] = '\0';
  return text;
}

int kit_match_word(const char* text, const char* const* words, const char* option) {
  size_t len = strlen(text);
  int found = -1;
  bool ambiguous = false;
  for (int i = 0; words[i] != NULL; ++i) {
    if (strncmp(words[i], text, len) != 0) continue;
    if (words[i][len] == '\0') return i;
    ambiguous = found >= 0;
    found = i;
  }
  if (found >= 0 && !ambiguous) return found;
  kit_warn("%s argument '%s' for '%s'", ambiguous ? "ambiguous" : "invalid", text, option);
  return -1;
}
