# Build helpers shared by every folder.
#
# vantrel_add_library(DEPS <targets...> [PRIVATE_DEPS <targets...>]
#                     [FOLDERS <folders...>])
#   Adds the library of the current folder (static, or shared with
#   VANTREL_SHARED) from every .cpp in it that is not a test. The target is named vantrel_<folder with / as _>, e.g.
#   vantrel_platform_views for platform/views. FOLDERS (relative to the
#   project root) adds the sources of other folders that form one layer with
#   this one and so build as one library.
#
# vantrel_add_tests(DEPS <targets...> [ENV <VAR=value...>] [WRAPPER <cmd...>])
#   Adds one GoogleTest executable per <name>_test.cpp in the current folder,
#   registered in ctest as <folder>/<name>_test so that `ctest -R services/`
#   selects one subsystem.

function(vantrel_folder_name out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

function(vantrel_target_name out)
  vantrel_folder_name(rel)
  string(REPLACE "/" "_" name ${rel})
  set(${out} vantrel_${name} PARENT_SCOPE)
endfunction()

function(vantrel_add_library)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;FOLDERS" ${ARGN})
  vantrel_target_name(target)
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder IN LISTS ARG_FOLDERS)
    list(APPEND globs ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  if(NOT sources)
    # A folder whose code is still to come: an empty library keeps the
    # targets that name it linkable.
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${placeholder} "// no sources yet\n")
    set(sources ${placeholder})
  endif()
  add_library(${target} ${VANTREL_LIBRARY_KIND} ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set(VANTREL_LIBRARY ${target} PARENT_SCOPE)
endfunction()

function(vantrel_add_tests)
  cmake_parse_arguments(ARG "" "" "DEPS;ENV;WRAPPER;LABELS" ${ARGN})
  vantrel_folder_name(rel)
  string(REPLACE "/" "_" flat ${rel})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(test_source IN LISTS tests)
    get_filename_component(name ${test_source} NAME_WE)
    set(exe test_${flat}_${name})
    add_executable(${exe} ${test_source})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
    set_property(GLOBAL APPEND PROPERTY VANTREL_EXECUTABLES ${exe})
    if(NOT ARG_DEPS MATCHES "gtest_main|vantrel_platform_testing")
      target_link_libraries(${exe} PRIVATE GTest::gtest_main)
    endif()
    add_test(NAME ${rel}/${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${exe}>
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${rel}/${name} PROPERTIES
      ENVIRONMENT "VANTREL_TEST_OUTPUT=${PROJECT_BINARY_DIR}/test-output;${ARG_ENV}")
    if(ARG_LABELS)
      set_tests_properties(${rel}/${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
  endforeach()
endfunction()

# Our static libraries are linked whole into every executable: the archive
# creates a class through its class record alone, so an object file that
# nothing else references must still reach the program (a shared library
# brings all of its objects anyway). Called once, after every folder,
# when all targets are known. Executables register themselves in the global
# property VANTREL_EXECUTABLES.
function(vantrel_collect_libraries target out)
  set(seen ${${out}})
  foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libs ${target} ${prop})
    if(NOT libs)
      continue()
    endif()
    foreach(lib IN LISTS libs)
      if(lib MATCHES "^vantrel_" AND TARGET ${lib} AND NOT lib IN_LIST seen)
        get_target_property(type ${lib} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
          list(APPEND seen ${lib})
          vantrel_collect_libraries(${lib} seen)
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(vantrel_link_whole_libraries)
  get_property(executables GLOBAL PROPERTY VANTREL_EXECUTABLES)
  foreach(exe IN LISTS executables)
    set(libs)
    vantrel_collect_libraries(${exe} libs)
    if(NOT libs)
      continue()
    endif()
    set(files)
    foreach(lib IN LISTS libs)
      string(APPEND files " $<TARGET_FILE:${lib}>")
    endforeach()
    target_link_options(${exe} PRIVATE "SHELL:-Wl,--whole-archive${files} -Wl,--no-whole-archive")
  endforeach()
endfunction()

# Tests that draw with OpenGL run under a virtual X server: Qt's offscreen
# platform draws OpenGL only with a display, and windows need one.
# Each gets a server of its own on a display the server picks itself, so
# servers started at once never race for a number.
find_program(VANTREL_XVFB_PROGRAM Xvfb)
if(VANTREL_XVFB_PROGRAM)
  set(VANTREL_XVFB_RUN ${PROJECT_SOURCE_DIR}/scripts/with-xvfb)
endif()
find_program(VANTREL_OPENBOX openbox)

# A test program's tests of the filter run again on the xcb platform under
# Xvfb with a window manager, as a person's desktop has it; ENV adds
# environment entries.
#   vantrel_add_window_manager_test(<test name> <target> <gtest filter> [ENV ...])
function(vantrel_add_window_manager_test name target filter)
  cmake_parse_arguments(WM "" "" "ENV" ${ARGN})
  if(NOT VANTREL_XVFB_RUN OR NOT VANTREL_OPENBOX)
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${VANTREL_XVFB_RUN} --window-manager ${VANTREL_OPENBOX}
                   $<TARGET_FILE:${target}> --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;VANTREL_TEST_OUTPUT=${PROJECT_BINARY_DIR}/test-output/window-manager;${WM_ENV}")
endfunction()
