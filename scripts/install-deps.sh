#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with (./run and ./test; the test mail
# that only the tests read is fetched by scripts/fetch-test-mail.sh, which ./test runs).
# Idempotent: only missing packages are installed, and nothing is done when all are present.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libicu-dev libpugixml-dev libesedb-dev libbfio-dev libesedb-utils libgumbo-dev
  libcurl4-openssl-dev libxxhash-dev nettle-dev zlib1g-dev libmimalloc-dev
  libgmime-3.0-dev
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
  libgl-dev libxkbcommon-dev qt6-qpa-plugins qt6-svg-dev libx11-dev libxcb1-dev
  libxtst-dev x11-apps openbox
  xdg-utils xvfb xauth fonts-dejavu-core fonts-wine fonts-liberation fonts-wqy-microhei
  fonts-freefont-ttf fonts-lohit-telu fonts-lohit-knda fonts-sil-mondulkiri
  fonts-sil-padauk locales
  unzip dbus-bin libglib2.0-bin libxml2-utils
  python3 nodejs
)

# One query for the whole list (a query per package takes seconds).
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null \
  | awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }' || true)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! grep -qxF "$p" <<<"$installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
