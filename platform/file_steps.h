// Named points between the steps of the operations that change the user's files in several
// steps (the store's state file, the fold of a settings hive's journal, the keeping of a damaged
// file), so that a test can end the process there, or see that a step failed, and then check that
// every file is whole, old or new, and nothing is lost. Without a hook nothing happens.
#pragma once

using FileStepHook = void (*)(const char* step);

// For tests: the hook told of every step reached from now on (null: none).
void SetFileStepHook(FileStepHook hook);

// Tells the hook that the operation has reached the step.
void ReachFileStep(const char* step);
