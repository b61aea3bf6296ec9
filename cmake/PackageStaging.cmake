# Run by cpack once the files are staged, before they are packed (CPACK_PRE_BUILD_SCRIPTS): every staged file
# and directory is dated SOURCE_DATE_EPOCH, since the zip, the .deb's data.tar and the setup program each keep
# their members' times, and a staged file otherwise carries the moment it was built or copied.
if(NOT CPACK_QUILLBOX_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "PackageStaging.cmake: no SOURCE_DATE_EPOCH was configured")
endif()
execute_process(
    COMMAND find ${CPACK_TEMPORARY_DIRECTORY} -exec touch -h -d @${CPACK_QUILLBOX_SOURCE_DATE_EPOCH} {} +
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "PackageStaging.cmake: could not date the staged files in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
