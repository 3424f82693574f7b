#pragma once

// The two sides of a parallel --all: the run, which starts one member
// process per target and puts them in front one after another, and the
// member, which builds its target with its output held until it is in front.

#include <cstddef>
#include <string>

// What a member is handed when it is started.
struct MemberChannels {
  // The member's end of a socket pair with the run. The run sends
  // kFrontMessage when every earlier target is delivered, and closes its
  // end to stop the member; the member sends kWorkDirMessage with the path
  // and a newline once its work directory exists, kGateMessage when it
  // waits for its turn to deliver, and kLiveMessage once it writes to
  // kiln's own streams.
  int control = -1;
  // Unnamed files that hold what the member writes to standard output,
  // standard error and the log until it is in front; -1 for a member that
  // starts in front. One held file for both streams when they are one file.
  int heldOutput = -1;
  int heldError = -1;
  int heldLog = -1;
  // Standard output and standard error are one file (as after 2>&1).
  bool oneFile = false;
};

inline constexpr char kFrontMessage = 'F';
inline constexpr char kWorkDirMessage = 'W';
inline constexpr char kLiveMessage = 'L';
inline constexpr char kGateMessage = 'G';

// The exit status of a member that was stopped: its make and everything
// that make started are gone, and so is its work directory.
inline constexpr int kStoppedStatus = 100;

// Builds the catalogue target at `index` as a member and ends the process:
// with status 0 once delivered, else as kiln alone would have ended.
[[noreturn]] void runMember(const MemberChannels& channels, std::size_t index, const std::string& inputDir,
                            const std::string& outputDir);

// Copies what the held file holds, from its start, to `fd`. A failed write
// to standard output or to the log ends the process with its report; one to
// standard error is ignored, as kiln ignores its failed reports.
void replayHeld(int held, int fd);
