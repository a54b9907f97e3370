# Sourced by test.sh and fuzz/run.sh: compile through ccache when it is there, with paths taken
# relative to the tree, so that a clone in another folder (CI's) reuses what an earlier one built.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
