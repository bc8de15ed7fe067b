# vantrel_layer(<target> DIRS <folders...> LIBS <libraries...>)
# Builds one static library from every .cpp in the given folders (relative to src/), so that a
# new unit only needs its files. A layer whose folders are still empty gets no target sources
# beyond a generated placeholder, so that later layers can link it already.
function(vantrel_layer target)
  cmake_parse_arguments(L "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS L_DIRS)
    file(GLOB found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${placeholder} "// ${target} has no units yet\n")
    set(sources ${placeholder})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${L_LIBS} PRIVATE vantrel_warnings)
endfunction()

# vantrel_test(<target> DIRS <folders...> LIBS <libraries...> [GUI])
# One GoogleTest executable from every .cpp in the given folders (relative to tests/).
function(vantrel_test target)
  cmake_parse_arguments(T "GUI" "" "DIRS;LIBS;LABELS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS T_DIRS)
    file(GLOB found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/tests/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock vantrel_warnings)
  target_compile_definitions(${target} PRIVATE
    VANTREL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    VANTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(T_GUI)
    target_compile_definitions(${target} PRIVATE VANTREL_TEST_GUI=1)
  endif()
  gtest_discover_tests(${target}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()
