#pragma once

// Scans the command line into settings(). Ends the process for -h, option
// errors, --list-targets, --version and --check-target; returns otherwise.
void parseOptions(int argc, char** argv);

// Writes the usage text and the target listing to standard output, exits 1.
[[noreturn]] void printUsage();
