#!/usr/bin/env bash
# A local socket's address made by hand holds only a path of up to 107 bytes: under a long
# platform root, data folder or runtime folder no socket is made or reached, and nothing says why.
# Every address is made by CLocalSocketAddress (platform/single_instance.h), which takes an
# abstract name or a path of any length. This check fails when other code fills an address itself.
set -euo pipefail
root=${1:?usage: local_socket_check.sh SOURCE_ROOT}
checks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"

pattern='\bsun_path\b'

# file:text on the line: allowed, with the reason after "#".
allowed=(
  'platform/single_instance.cpp:sun_path' # the address maker itself
)

source "$checks/search_check.sh"
search_check -E "$pattern" "fills a local socket's address by hand (use CLocalSocketAddress)"
