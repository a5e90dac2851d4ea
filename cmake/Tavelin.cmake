# Small helpers shared by every folder's CMakeLists.txt.

# tavelin_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>] [LABELS <labels...>])
# One GoogleTest executable, registered with CTest as one test. Widgets run on Qt's offscreen platform.
function(tavelin_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  _tavelin_compile_as_one(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock tavelin_test_main)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}"
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}")
endfunction()

# The files of one test program share most of their headers and templates, so compiled as one unit
# they take well under half the time of their separate compiles. The unit names them from the top of the
# tree, not by absolute path, so its text, and with it ccache's key, is the same in every clone.
# A program with a QObject of its own is left as it is: moc reads its sources one by one.
function(_tavelin_compile_as_one target)
  if(NOT TAVELIN_UNITY_TESTS)
    return()
  endif()
  set(units "")
  foreach(source IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    if(source MATCHES "\\.cpp$")
      tavelin_moc_reads(${source} moc)
      if(moc)
        return()
      endif()
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      list(APPEND units ${source})
    endif()
  endforeach()
  list(LENGTH units count)
  if(count LESS 2)
    return()
  endif()
  list(TRANSFORM units REPLACE "(.+)" "#include \"\\1\"\n" OUTPUT_VARIABLE lines)
  list(JOIN lines "" content)
  set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_unit.cpp)
  file(CONFIGURE OUTPUT ${unit} CONTENT "${content}" @ONLY)  # rewritten only when it changes
  target_sources(${target} PRIVATE ${unit})
  set_source_files_properties(${ARGN} PROPERTIES HEADER_FILE_ONLY ON)
  # g++ warns of a fixture in an anonymous namespace as it would in a header, which the included
  # files are not: each is included once, by this unit alone.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# tavelin_fuzz_target(<name> SOURCES <files...> LIBS <targets...> CORPUS <dir>)
# With TAVELIN_FUZZ (clang) a libFuzzer binary; otherwise a replay binary that CTest runs over the
# committed corpus, so every build checks that the known inputs still decode without a fault.
function(tavelin_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(TAVELIN_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    if(TAVELIN_TESTS)
      add_test(NAME ${name}_corpus COMMAND ${name} ${F_CORPUS})
    endif()
  endif()
endfunction()

# tavelin_targets_in(<dir> <out>): every target defined in <dir> and the folders below it.
function(tavelin_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tavelin_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
