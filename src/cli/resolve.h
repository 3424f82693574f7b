#pragma once

// Finds the input file when none was named, checks the target choice, the
// option combinations and the output name, makes the path settings absolute
// and fills in the work root. Ends the process (standard error only) on the
// first problem; nothing has been created on disk by then.
void resolveSettings(int argc, char** argv);
