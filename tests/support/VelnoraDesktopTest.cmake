# velnora_add_desktop_test(NAME <name> SOURCES <files...> LIBS <targets...> LABELS <labels...>
#                          [HARNESS <with-desktop options...>] [TIMEOUT <s>])
# Like velnora_add_test, but the test runs on a private desktop (tests/support/with-desktop: Xvfb,
# openbox and its own session bus) on the xcb platform. Screenshots go to ${VELNORA_SHOT_DIR}.
set(VELNORA_SHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")

function(velnora_add_desktop_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;HARNESS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test velnora_testsupport ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE VELNORA_SHOT_DIR="${VELNORA_SHOT_DIR}")
  add_test(NAME ${T_NAME}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-isolated
                   ${PROJECT_SOURCE_DIR}/tests/support/with-desktop ${T_HARNESS} -- $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Alone on the machine: window-manager drags and pointer grabs are paced for an idle display.
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABELS}"
    RUN_SERIAL TRUE
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;VELNORA_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()
