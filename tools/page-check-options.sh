# Sourced by the sanitizer and fuzz runs (test.sh, tools/tsan.sh, tools/fuzz.sh): sets page_check_options to the
# CMake options of a build without the web page's own checks, which run JavaScript or write what it reads and so stay
# with the plain build. Core embeds the plain build's player script where there is one, so that npm runs once.
page_check_options=(-DMIVO_PAGE_CHECKS=OFF "-DMIVO_PLAYER_PREBUILT_SCRIPT=")
if [[ -f build/CMakeCache.txt ]]; then
  cmake --build build --target PlayerScript
  page_check_options=(-DMIVO_PAGE_CHECKS=OFF "-DMIVO_PLAYER_PREBUILT_SCRIPT=$PWD/build/player/core.js")
fi
