# Breaks a copy of a rendered folder in two ways and expects --verify to name both faults:
# cmake -DRENDERER=... -DSOURCE=<rendered folder> -DOUT=<scratch folder> -P verify_faults.cmake
file(REMOVE_RECURSE ${OUT})
file(COPY ${SOURCE}/ DESTINATION ${OUT})
file(REMOVE ${OUT}/images/players/circle@2x.png)
# A picture of the wrong size where the message box should be.
file(COPY_FILE ${OUT}/images/ui/windows/baseEdit.png ${OUT}/images/ui/windows/message.png)
execute_process(COMMAND ${RENDERER} -platform offscreen --out ${OUT} --verify
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "--verify accepted a broken folder")
endif()
foreach(expected
    "missing: images/players/circle@2x.png"
    "wrong size: images/ui/windows/message.png is 328 x 128, expected 328 x 208")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "--verify did not report \"${expected}\":\n${err}")
  endif()
endforeach()
