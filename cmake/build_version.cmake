# Writes OUT with the build's version (git describe of SOURCE_DIR, or
# "unknown" outside a repository), touching it only when the text changes.
execute_process(COMMAND git -C ${SOURCE_DIR} describe --always --dirty
                OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
if(failed OR version STREQUAL "")
  set(version "unknown")
endif()
string(REGEX REPLACE "[^A-Za-z0-9._+-]" "_" version "${version}")
set(text "#pragma once\n#define ORMLE_BUILD_VERSION \"${version}\"\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
