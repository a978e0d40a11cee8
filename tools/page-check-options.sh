# Sourced by the sanitizer and fuzz runs (test.sh, tools/tsan.sh, tools/fuzz.sh): sets page_check_options to the
# CMake options of a build without the web page's own checks, which run JavaScript or write what it reads and so stay
# with the plain build. Core embeds the plain build's player script where there is one, and the MCP client check
# takes the plain build's npm packages, so that npm runs once for each.
page_check_options=(-DMIVO_PAGE_CHECKS=OFF "-DMIVO_PLAYER_PREBUILT_SCRIPT=" "-DMIVO_MCP_CLIENT_PREBUILT_NODE_MODULES=")
if [[ -f build/CMakeCache.txt ]]; then
  cmake --build build --target PlayerScript
  page_check_options=(-DMIVO_PAGE_CHECKS=OFF "-DMIVO_PLAYER_PREBUILT_SCRIPT=$PWD/build/player/core.js"
    "-DMIVO_MCP_CLIENT_PREBUILT_NODE_MODULES=")
  if grep -qx 'BUILD_TESTING:BOOL=ON' build/CMakeCache.txt; then
    cmake --build build --target McpClientPackages
    page_check_options[2]="-DMIVO_MCP_CLIENT_PREBUILT_NODE_MODULES=$PWD/build/mcp-client/node_modules"
  fi
fi
