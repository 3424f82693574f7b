#pragma once

// How the build command is run, shared by kiln alone and by a build beside
// others.

#include <signal.h>
#include <sys/types.h>

#include <string>

// SIGCHLD and the interrupts (SIGINT, SIGQUIT, SIGTERM, SIGHUP) that were not
// ignored when kiln started: what kiln takes itself while builds run.
sigset_t waitedSignals();

// Where a shell's standard output and standard error go instead of kiln's.
struct ShellStreams {
  int output;
  int error;
};

// Starts `/bin/sh -c 'exec COMMAND'` with kiln's environment and directory
// and the signal mask `mask`; with `streams`, writing to them and as the
// leader of a process group of its own. -1 when it could not be started.
pid_t startShell(const std::string& command, const sigset_t& mask, const ShellStreams* streams);

// Returns when the build's wait status is 0 and no interrupt came
// (`received`: the first of kInterruptSignals that arrived while make ran, or
// 0). Otherwise reports the failed build of `outputName` and exits with
// status 1, or, after an interrupt or when one ended make, ends kiln by that
// signal.
void concludeBuild(int status, int received, const std::string& outputName);
