#!/usr/bin/env bash
# The test programs that share a document between threads (scene and ground shadow, framing, snapshots updated from
# workers, callouts, annotations and mesh edits under the scene lock, scene file and core instance, image manager,
# reloads and textures, the viewport's renderer and its off-screen pictures for workers, the web export on a pool thread
# with its pictures encoded side by side, the glTF export on workers beside the shadow task and the GUI thread, the
# presenters over documents that load on workers, the single-instance listener's thread), built with ThreadSanitizer in build-tsan/ and run under CTest, on a
# display for the GL tests as in test.sh. The first report ends its test process with an error, so any report fails the
# run; the suppressions name only libraries we do not build. By hand, one test:
# TSAN_OPTIONS=suppressions=$PWD/tools/tsan-suppressions.txt build-tsan/bin/<program> --gtest_filter=<test>.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-tsan
programs=(CoreSceneTests CoreCameraTests CoreSnapshotsTests CoreCalloutsTests CoreAnnotationsTests CoreMeshEditsTests
  CoreAppTests CoreMaterialsTests CoreTexturesTests CoreViewportGlTests CoreToolsTests CoreWebExportTests
  CoreWebTextureTests CoreGltfExportTests MivoPresenterTests CoreSingleApplicationTests)
# Files the programs read beside themselves, which the full build makes: the library's environment picture, its
# metal tables and materials.
data=(LibraryEnvironments LibraryMetals LibraryMaterials)

source tools/page-check-options.sh
cmake -S . -B "$build_dir" -G Ninja -DMIVO_SANITIZE_THREAD=ON -DBUILD_TESTING=ON -DMIVO_BENCHMARKS=OFF \
  -DMIVO_WERROR=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1" "${page_check_options[@]}" >/dev/null
cmake --build "$build_dir" --target "${programs[@]}" "${data[@]}"

# CTest lists a program's tests by running it, so the listing runs under the same options. Programs left unbuilt
# stand in CTest's list as "<program>_NOT_BUILT"; they are not part of this run. Every report goes to a file of its
# process's own, so one in a child process that a test only reads fails the run too.
reports="$build_dir/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="suppressions=$PWD/tools/tsan-suppressions.txt halt_on_error=1 log_path=$PWD/$reports/report"
# The ground shadow traces on every core, and under the sanitizer two or three traces at once outlast the tests'
# waits: those tests run one at a time, after the rest.
display=(xvfb-run -a -s "-screen 0 1280x1024x24")
status=0
"${display[@]}" ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" \
  -E '_NOT_BUILT$|^GroundShadow\.' || status=1
"${display[@]}" ctest --test-dir "$build_dir" --output-on-failure -R '^GroundShadow\.' || status=1
if compgen -G "$reports/report.*" >/dev/null; then
  cat "$reports"/report.*
  echo "tsan: ThreadSanitizer reported; each report is above and in $reports/" >&2
  status=1
fi
exit "$status"
