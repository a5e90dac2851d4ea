# Precompiled headers: most of a compile is spent parsing Qt, QCoro, GoogleTest and standard headers,
# so three headers are precompiled once per build and reused by every target whose flags match:
#   tavelin_pch_widgets  libraries that compile against Qt Widgets
#   tavelin_pch_core     libraries that compile against Qt Core only
#   tavelin_pch_test     the test programs
# A reused header must be built with the same macros and code model as its users (g++ refuses it
# otherwise), hence one per kind. The headers are named with angle brackets only: the generated header
# then holds no path of this tree, so ccache hits in a fresh clone and hands back the same .gch bytes,
# and every file that includes it hits too.
# Programs of one or two files (the hosts' mains, benchmarks, fuzz replays) gain nothing and are left out.
# g++ does not always refuse a header built with other options: with another -O it crashed. So every
# user of one must share its donor's options exactly (tests get their -O1 from tavelin_test_main).
option(TAVELIN_PCH "Precompile the heavy library headers" ON)

set(_tavelin_pch_std <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <functional> <map>
  <memory> <mutex> <optional> <string> <utility> <vector>)
set(_tavelin_pch_core <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile>
  <QtCore/QList> <QtCore/QObject> <QtCore/QPointer> <QtCore/QString> <QtCore/QStringList>
  <QtCore/QTimer> <QtCore/QUrl> <QtCore/QVariantAnimation> <qcoro/qcorotask.h>)
set(_tavelin_pch_widgets <QtGui/QColor> <QtGui/QFontMetricsF> <QtGui/QImage> <QtGui/QKeyEvent>
  <QtGui/QPainter> <QtGui/QPainterPath> <QtWidgets/QApplication> <QtWidgets/QHBoxLayout>
  <QtWidgets/QLabel> <QtWidgets/QScrollArea> <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>)
set(_tavelin_pch_test <gtest/gtest.h> <gmock/gmock.h> <QtCore/QTemporaryDir>)

# A donor compiles nothing but its precompiled header.
function(_tavelin_pch_donor name kind)
  add_library(${name} ${kind} ${PROJECT_SOURCE_DIR}/cmake/pch_donor.cpp)
  target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()

# Whether a target's compile flags include those that <module> brings, through what it links directly
# or what the libraries it links pass on. PRIVATE links of a static library ($<LINK_ONLY:...>) pass on
# nothing to compile with.
function(_tavelin_compiles_against target module out)
  set(seen "")
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  while(queue)
    list(POP_FRONT queue item)
    if(item STREQUAL module)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(item MATCHES "^\\$<|^::@" OR NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(passed ${item} INTERFACE_LINK_LIBRARIES)
    if(passed)
      list(APPEND queue ${passed})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# The header's own includes must resolve even where a target does not use QCoro itself.
function(_tavelin_reuse_pch target donor)
  target_include_directories(${target} SYSTEM PRIVATE
    $<TARGET_PROPERTY:QCoro6::Core,INTERFACE_INCLUDE_DIRECTORIES>)
  target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()

# Called once every target exists.
function(tavelin_precompile_headers)
  if(NOT TAVELIN_PCH)
    return()
  endif()
  tavelin_targets_in(${PROJECT_SOURCE_DIR} targets)

  _tavelin_pch_donor(tavelin_pch_core OBJECT ${_tavelin_pch_std} ${_tavelin_pch_core})
  target_link_libraries(tavelin_pch_core PRIVATE Qt6::Core QCoro6::Core)
  _tavelin_pch_donor(tavelin_pch_widgets OBJECT
    ${_tavelin_pch_std} ${_tavelin_pch_core} ${_tavelin_pch_widgets})
  target_link_libraries(tavelin_pch_widgets PRIVATE Qt6::Widgets QCoro6::Core)
  if(TARGET tavelin_test_main)
    # An executable, so that its header is built for position-independent executables like the
    # tests; its main() is the tests' own.
    add_executable(tavelin_pch_test ${PROJECT_SOURCE_DIR}/cmake/pch_donor.cpp)
    target_precompile_headers(tavelin_pch_test PRIVATE
      ${_tavelin_pch_std} ${_tavelin_pch_core} ${_tavelin_pch_widgets} ${_tavelin_pch_test})
    target_link_libraries(tavelin_pch_test PRIVATE tavelin_test_main GTest::gmock QCoro6::Core)
  endif()

  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(visibility)
      continue()  # g++ takes a header built with other visibility without a word; leave those out
    endif()
    if(type STREQUAL "EXECUTABLE")
      _tavelin_compiles_against(${target} tavelin_test_main is_test)
      if(is_test)
        _tavelin_reuse_pch(${target} tavelin_pch_test)
      endif()
    elseif(type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
      _tavelin_compiles_against(${target} Qt6::Widgets widgets)
      _tavelin_compiles_against(${target} Qt6::Core core)
      if(widgets)
        _tavelin_reuse_pch(${target} tavelin_pch_widgets)
      elseif(core)
        _tavelin_reuse_pch(${target} tavelin_pch_core)
      endif()
    endif()
  endforeach()
endfunction()
