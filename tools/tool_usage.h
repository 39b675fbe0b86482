// The tools' usage and option checks (shared with the program itself).
#pragma once

#include "system/command_usage.h"
