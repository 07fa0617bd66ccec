# The release files are the same bytes from every build of one commit, in
# whichever folder the tree is and at whatever time it is built, so anyone
# can rebuild a download and compare (scripts/release.sh, README).
#
# Paths: the compilers write the source and build folders into the debug
# information (and so into the linker's build id, which stripping keeps)
# and into __FILE__. They are written as the folders' places relative to
# the tree instead: the source folder as ".", the build folder as
# "./build/<its name>", which is where the presets put it. The build
# folder's map comes last, so it is tried first when one folder holds the
# other. GCC leaves these options out of the switches it records. Qt's moc
# includes a header by its path from the build folder ("../../../app/qt/"),
# which the debug information keeps: the same bytes come from build folders
# at the same place in the tree, as the presets put them.
get_filename_component(vesperon_build_name "${PROJECT_BINARY_DIR}" NAME)
add_compile_options(
  "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
  "-ffile-prefix-map=${PROJECT_BINARY_DIR}=./build/${vesperon_build_name}")

# Time: a PE file's header carries its link time, and its checksum with it.
if(WIN32)
  add_link_options(LINKER:--no-insert-timestamp)
endif()
