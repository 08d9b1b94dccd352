# The capture command end to end: one quiet run writes the GIF, two PNG frames and the text
# screen, says nothing on standard error, and refuses a frame the run never showed.
# cmake -DCAPTURE=<endscreen-capture> -DOUT=<folder> -P check_cli.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${CAPTURE} --quiet --gif ${OUT}/run.gif --scale 2 --aspect --text-seconds 2
          --png-frames ${OUT}/frames --frames 1,160 --text-png ${OUT}/text.png
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "endscreen-capture ended with ${status}: ${errors}")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "--quiet still wrote to standard error: ${errors}")
endif()
foreach(made run.gif frames/frame-00001.png frames/frame-00160.png text.png)
  if(NOT EXISTS ${OUT}/${made})
    message(FATAL_ERROR "endscreen-capture did not write ${made}")
  endif()
endforeach()
file(GLOB frames ${OUT}/frames/*.png)
list(LENGTH frames count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "--frames 1,160 wrote ${count} PNG frames")
endif()
file(READ ${OUT}/run.gif signature LIMIT 6 HEX)
if(NOT signature STREQUAL "474946383961")
  message(FATAL_ERROR "run.gif starts with bytes ${signature}, not GIF89a")
endif()

execute_process(COMMAND ${CAPTURE} --quiet --png-frames ${OUT}/more --frames 161
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 2 OR NOT errors MATCHES "frames 1 to 160")
  message(FATAL_ERROR "--frames 161 gave status ${status}: ${errors}")
endif()
