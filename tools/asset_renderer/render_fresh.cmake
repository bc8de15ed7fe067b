# Renders every picture into an empty folder: cmake -DRENDERER=... -DOUT=... -P render_fresh.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${RENDERER} -platform offscreen --out ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vantrel-assets failed: ${rc}")
endif()
