# Read by CTest once a GL test program's tests are listed, in sanitizer builds (mivo_add_gtest). Mesa's GL driver
# leaks from the configuration choice these suites' surfaces make (glXChooseFBConfig) in code it unloads before the
# leak check at exit, where the fast unwinder's one frame has no library name left; fully unwound, the stack reaches
# Mesa's GLX library, which stays loaded and is suppressed by name (tools/lsan-suppressions.txt). Full unwinding
# costs several times the test's time, so only these suites take it. It deadlocks in code LLVM compiles (its frame
# registration holds the unwinder's lock and allocates), so Mesa draws with softpipe and without LLVM's vertex
# shaders there, and the shader cache the other tests share (cmake/MivoTargets.cmake) has nothing to keep for them.
foreach(test IN LISTS mivo_listed_tests)
  if(test MATCHES "^(GPUBlacklistGl|ControlsTest|MsgBoxGlTest|ViewportItemsTest|AboutDialogQmlTest|OpenFileDialogTest|ExportRunTest)\\.")
    set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION
      "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0;GALLIUM_DRIVER=set:softpipe;DRAW_USE_LLVM=set:0")
  endif()
endforeach()
