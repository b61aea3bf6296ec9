# Every artifact is a function of the source and SOURCE_DATE_EPOCH (https://reproducible-builds.org/specs/
# source-date-epoch/): the same commit built anywhere, at any time, in any directory, under any umask, locale
# or time zone, gives the same bytes.
#
# The date: SOURCE_DATE_EPOCH from the environment, or else what scripts/source-date-epoch.sh says (the last
# commit's time in a git checkout, the newest release date of CHANGELOG.md in a tarball). It is put back into
# the environment, so that string(TIMESTAMP) below dates the changelog and the AppStream release by it.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(QUILLBOX_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    execute_process(
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/source-date-epoch.sh
        OUTPUT_VARIABLE QUILLBOX_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "scripts/source-date-epoch.sh could not date the build")
    endif()
endif()
if(NOT QUILLBOX_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a count of seconds: '${QUILLBOX_SOURCE_DATE_EPOCH}'")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${QUILLBOX_SOURCE_DATE_EPOCH})
# A new commit gives a new date: configure again when HEAD moves.
if(EXISTS ${PROJECT_SOURCE_DIR}/.git/HEAD)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/.git/HEAD)
    file(READ ${PROJECT_SOURCE_DIR}/.git/HEAD head)
    if(head MATCHES "^ref: ([^\n]+)" AND EXISTS ${PROJECT_SOURCE_DIR}/.git/${CMAKE_MATCH_1})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/.git/${CMAKE_MATCH_1})
    endif()
endif()

# Release builds, which are what the packages hold, name no directory of the machine that built them: the
# source and build trees are mapped to fixed names in debug information, __FILE__ and the build id. The binary
# tree is named second so that it wins where it lies inside the source tree (GCC tries the last map first).
# Debug builds keep the real paths, for debuggers and sanitizer reports.
add_compile_options("$<$<CONFIG:Release>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
                    "$<$<CONFIG:Release>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
