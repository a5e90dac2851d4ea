# Qt's moc runs only for the targets that need it. With CMAKE_AUTOMOC on, every target gets a moc step
# and a mocs_compilation.cpp to compile, even when none of its files declares a QObject: in this tree
# four targets in five, mostly tests, whose empty file still costs a compile with the precompiled
# header. A target keeps its moc when one of its sources, or the header beside a source (the header
# moc would scan), names a macro that moc acts on.

# Whether <file> names a macro that moc acts on.
function(tavelin_moc_reads file out)
  list(JOIN CMAKE_AUTOMOC_MACRO_NAMES "|" pattern)
  file(STRINGS ${file} hits LIMIT_COUNT 1
    REGEX "(^|[^A-Za-z0-9_])(${pattern}|Q_PLUGIN_METADATA)([^A-Za-z0-9_]|$)")
  if(hits)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(_tavelin_needs_moc target out)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE file)
    cmake_path(REPLACE_EXTENSION file LAST_ONLY .h OUTPUT_VARIABLE header)
    foreach(candidate IN ITEMS ${file} ${header})
      if(EXISTS ${candidate})
        tavelin_moc_reads(${candidate} needed)
        if(needed)
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Called once every target exists.
function(tavelin_moc_where_needed)
  tavelin_targets_in(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(automoc ${target} AUTOMOC)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY" OR NOT automoc)
      continue()
    endif()
    _tavelin_needs_moc(${target} needed)
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endfunction()
