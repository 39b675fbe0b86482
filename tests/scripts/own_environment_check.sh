#!/usr/bin/env bash
# A variable the program sets in its own environment is set through text/own_environment.h, which
# keeps the user's value for the programs it starts (a browser started by a program that set
# QTWEBENGINE_DISABLE_SANDBOX for its own preview would run without its sandbox). This check fails
# where code changes the process's environment any other way.
set -euo pipefail
root=${1:?usage: own_environment_check.sh SOURCE_ROOT}
checks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"

pattern='(?<![A-Za-z_0-9])(::)?(setenv|putenv|unsetenv|qputenv|qunsetenv)\s*\('
# A tool given its platform root on the command line runs as if the user had set it.
pass_over='setenv\("PRVX_PLATFORM_ROOT",'
# file:text on the line: allowed, with the reason after "#".
allowed=(
  'text/own_environment.cpp:::setenv(name, value, 1)' # the one place
)

source "$checks/search_check.sh"
search_check -P "$pattern" "sets a variable of the environment by itself (use SetOwnEnvironmentVariable)"
