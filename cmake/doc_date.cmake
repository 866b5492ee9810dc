# Writes the date of the manual pages (YYYY-MM-DD) into OUTPUT, touching the file only when the
# date changes, so that the pages are written again only then. The date is the last commit's,
# so that the same sources give the same pages; without git, SOURCE_DATE_EPOCH (which
# string(TIMESTAMP) honours) or else today's date.
execute_process(
  COMMAND git -C "${SOURCE_DIR}" log -1 --format=%cs
  OUTPUT_VARIABLE date
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status
  ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT date MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  string(TIMESTAMP date "%Y-%m-%d" UTC)
endif()
file(WRITE "${OUTPUT}.tmp" "${date}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
