# Writes the date of the manual pages (YYYY-MM-DD) into OUTPUT, touching the file only when the
# date changes, so that the pages are written again only then. The same sources give the same
# date: the last commit's; without git, SOURCE_DATE_EPOCH (which string(TIMESTAMP) honours);
# else the date of the newest entry of debian/changelog; today's date only when all are missing.
execute_process(
  COMMAND git -C "${SOURCE_DIR}" log -1 --format=%cs
  OUTPUT_VARIABLE date
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status
  ERROR_QUIET)
set(date_pattern "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
if(NOT status EQUAL 0 OR NOT date MATCHES "${date_pattern}")
  set(date "")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP date "%Y-%m-%d" UTC)
  elseif(EXISTS "${SOURCE_DIR}/debian/changelog")
    # The trailer line of the newest entry: " -- Name <address>  Thu, 17 Dec 2026 16:00:00 +0000"
    file(STRINGS "${SOURCE_DIR}/debian/changelog" trailers REGEX "^ -- .*  [A-Z][a-z][a-z], ")
    list(GET trailers 0 trailer)
    if(trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
      set(day ${CMAKE_MATCH_1})
      set(year ${CMAKE_MATCH_3})
      set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
      list(FIND months ${CMAKE_MATCH_2} month)
      math(EXPR month "${month} + 1")
      if(month LESS 10)
        set(month "0${month}")
      endif()
      if(day LESS 10)
        set(day "0${day}")
      endif()
      set(date "${year}-${month}-${day}")
    endif()
  endif()
  if(NOT date MATCHES "${date_pattern}")
    string(TIMESTAMP date "%Y-%m-%d" UTC)
  endif()
endif()
file(WRITE "${OUTPUT}.tmp" "${date}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
