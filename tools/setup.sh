#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Packages already present are skipped, so a second run takes seconds.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache lld
  # the layout check of test.sh
  clang-format
  # Qt 5
  qtbase5-dev qtbase5-private-dev qtdeclarative5-dev qtquickcontrols2-5-dev qtpdf5-dev
  libqt5svg5-dev
  qml-module-qtqml qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-layouts
  qml-module-qtquick-controls2 qml-module-qtquick-templates2 qml-module-qtquick-dialogs
  qml-module-qtqml-models2 qml-module-qt-labs-platform qml-module-qt-labs-settings
  # libraries
  libembree-dev libglm-dev libfreeimage-dev liblcms2-dev zlib1g-dev libzip-dev
  libmeshoptimizer-dev
  # the CMYK JPEG writer of the picture plug-in's tests
  libjpeg-dev
  # the fuzz build of the picture plug-in
  clang-14 libclang-rt-14-dev
  # libvips is the reference of the resampling benchmark
  libvips-dev
  # assimp's command-line tool is the reference of the web export benchmark
  assimp-utils
  # stb_rect_pack is the reference of the atlas packing benchmark
  libstb-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # Boost.Random's Sobol engine is the reference of the Sobol sampler's benchmark
  libboost-dev
  xvfb xauth libgl1-mesa-dri fonts-liberation2 fonts-dejavu-core
  # the program's window checks find the window and take its picture
  xdotool imagemagick
  # the file manager reveal's test talks to a session bus of its own
  dbus-daemon
  # the shader sources are checked as GLSL ES 1.00 and GLSL 1.10
  glslang-tools
  # the web player's browser checks run it in headless Chromium
  chromium
  # the MCP server reads its requests with this HTTP parser; wrk is its load check's and benchmark's client
  libhttp-parser-dev wrk
)
# The web player is built and tested with Node.js and npm; a machine that has them (Node 20 or later, from any
# source) keeps its own.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  as_root=()
  if [[ $(id -u) -ne 0 ]]; then
    as_root=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The web player's build and the web export's decoder test need Node.js 20 or later.
node_major=$(node --version 2>/dev/null | sed -n 's/^v\([0-9]*\)\..*/\1/p')
if [[ -z "$node_major" ]] || ((node_major < 20)); then
  echo "Node.js ${node_major:+$(node --version) }is missing or too old: the web player needs node 20 or later." >&2
  exit 1
fi
echo "Node.js $(node --version) and npm $(npm --version) found for the web player."
