#!/usr/bin/env bash
# Installs, with apt, the Debian packages that building and testing need and
# that are not on the machine yet. Sourced by run.sh and test.sh.
set -euo pipefail

quenta_packages=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev
  qt6-base-dev libgl-dev
  # the main window draws its tool-bar icons from SVG
  qt6-svg-dev
  python3-pyftpdlib
  default-jdk-headless
  # the layout test of the standard schematics measures their labels in this font
  fonts-dejavu-core
  # the VHDL back-to-back test analyses and runs generated designs
  ghdl
  # the back-to-back test builds and runs the generated C# programs
  mono-mcs mono-runtime
  # the second build of everything, with the fuzz targets and clang's float-to-int check
  clang libclang-rt-dev
  # links the large sanitizer programs in a fraction of the default linker's time
  mold
)

quenta_install_deps() {
  local missing=()
  for p in "${quenta_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
