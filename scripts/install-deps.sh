#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with.
# This is the one list; installs only what is missing, runs apt-get update only then.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  # forms, printing
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  fonts-noto-cjk qt6-translations-l10n
  # the embedded browser of a performance's introduction
  qt6-webengine-dev
  # data, formats, network, crypto
  libsqlite3-dev libpugixml-dev nlohmann-json3-dev
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  libsimpleini-dev libfmt-dev libxlsxwriter-dev libzint-dev libcups2-dev libzip-dev
  # the application server apart from the tills: its calls and their messages
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  # the spooled tickets' pictures
  zlib1g-dev
  # running the forms without a screen, and the program driven there
  xvfb xauth xdotool x11-utils
  # the tills' networks of their own in the tests
  iproute2
  # a CUPS scheduler of the tests' own (cupsd, its socket backend), reading back what it printed
  cups poppler-utils
  # a standard reader of the exported workbooks
  python3-openpyxl
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
