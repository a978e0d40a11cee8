# npm ci of a package folder's lock into a build folder, again only when the package or its lock changes; the stamp
# file is the output to depend on. The install-script warnings npm prints about optional dependencies (the player's
# esbuild binary) are harmless; the log level keeps the build log quiet.
function(mivo_npm_ci stamp source_dir binary_dir comment)
  find_program(NPM_EXECUTABLE npm REQUIRED)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${binary_dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source_dir}/package.json ${source_dir}/package-lock.json
      ${binary_dir}
    # From the packages' data npm's cache holds, without asking the registry whether it is current (most of an
    # install's half minute); a lock naming a version that data lacks fails there, and the second install asks.
    COMMAND sh -c "\"$0\" ci --prefer-offline --loglevel=silent \"$@\" || \"$0\" ci --loglevel=error \"$@\""
      ${NPM_EXECUTABLE} --no-audit --no-fund
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${source_dir}/package.json ${source_dir}/package-lock.json
    WORKING_DIRECTORY ${binary_dir}
    COMMENT "${comment}"
    VERBATIM)
endfunction()
