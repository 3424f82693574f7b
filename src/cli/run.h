#pragma once

// The whole program: options, settings, log file, then one build or all.
// Returns 0 when every requested build was delivered; any failure has ended
// the process with status 1 before.
int runKiln(int argc, char** argv);
