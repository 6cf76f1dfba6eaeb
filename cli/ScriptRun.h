#pragma once
// A run without the window: every archive of the request in turn, the lines or the JSON
// document on standard output, and the exit status (ExitStatus; 128 + the signal when one
// stopped the run, 130 for Ctrl+C).
#include "cli/ScriptRequest.h"

int RunScript(const ScriptRequest& tRequest);
