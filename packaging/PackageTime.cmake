# Read by cpack as it makes the package (CPACK_PROJECT_CONFIG_FILE). The
# DEB generator gives every member of the package, and every file and
# folder in it, the time SOURCE_DATE_EPOCH, and then writes no time into
# its gzip headers; where the environment does not set it, it is the time
# of the tree's last commit, so the package of one commit is the same bytes
# whenever it is made.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_VESPERON_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  else()
    message(WARNING "${CPACK_VESPERON_SOURCE_DIR} is no git tree and SOURCE_DATE_EPOCH is not set: "
      "the package's files carry the time it is made")
  endif()
endif()
