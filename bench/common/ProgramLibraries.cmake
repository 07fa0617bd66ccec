# What both front ends' measuring tools link: the program's own libraries,
# from its own build description (only what a tool links is built; no
# tests), and the timer report both tools print.
set(VESPERON_BUILD_TESTS OFF CACHE BOOL "" FORCE)
add_subdirectory(${VESPERON_ROOT} vesperon EXCLUDE_FROM_ALL)

add_library(bench_lateness INTERFACE)
target_include_directories(bench_lateness INTERFACE ${VESPERON_ROOT}/bench/common)
