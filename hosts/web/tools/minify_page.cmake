# The page's HTML as the site ships it: its inline style sheet and script minified by esbuild, as
# the bundled script is; the markup stays as written. The page's whole weight is a budget, and
# the comments that explain the style and the script are for the source, not for every reader's
# download.
#
#   cmake -DESBUILD=esbuild -DINPUT=index.html -DOUTPUT=site/index.html -DWORK=dir -P minify_page.cmake
file(READ "${INPUT}" html)
file(MAKE_DIRECTORY "${WORK}")

# Replaces the body of the first element that opens with exactly OPEN by its
# minified form, through esbuild's LOADER.
function(minify_element open close loader)
  string(FIND "${html}" "${open}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${INPUT}: no ${open}")
  endif()
  string(LENGTH "${open}" open_length)
  math(EXPR body_start "${start} + ${open_length}")
  string(SUBSTRING "${html}" ${body_start} -1 rest)
  string(FIND "${rest}" "${close}" body_length)
  if(body_length EQUAL -1)
    message(FATAL_ERROR "${INPUT}: ${open} is not closed")
  endif()
  string(SUBSTRING "${rest}" 0 ${body_length} body)
  string(SUBSTRING "${rest}" ${body_length} -1 after)
  string(SUBSTRING "${html}" 0 ${body_start} before)
  file(WRITE "${WORK}/page.${loader}" "${body}")
  execute_process(
    COMMAND "${ESBUILD}" --minify --loader=${loader} --target=es2022 --log-level=warning
    INPUT_FILE "${WORK}/page.${loader}"
    OUTPUT_VARIABLE minified
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${INPUT}: esbuild could not minify the ${loader} in ${open}")
  endif()
  string(STRIP "${minified}" minified)
  set(html "${before}${minified}${after}" PARENT_SCOPE)
endfunction()

minify_element("<style>" "</style>" css)
minify_element("<script>" "</script>" js)
file(WRITE "${OUTPUT}" "${html}")
