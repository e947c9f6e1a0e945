# Precompiled headers: Qt's and GoogleTest's headers make up most of what every file
# compiles, so each is parsed once per kind of target instead of once per file.
#
# Four kinds, each compiled once in a small target of its own and reused by every
# target of that kind: no windows (cmake/pch/CorePch.h), windows (WidgetsPch.h), and
# the same two with GoogleTest for the test programs. A target's kind follows from
# what it links, so a headless library never sees a widget header.
#
# One precompiled header serves many targets because all of them compile with the same
# flags; the definitions that differ between them (QT_<MODULE>_LIB, a test's source
# folder) are read by none of the precompiled headers. QtTest is left out for that
# reason: its headers read the per-folder QT_TESTCASE_* definitions. Were a header
# unusable anyway, GCC says so (-Winvalid-pch) and compiles the file without it.
#
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them, e.g. to check that every
# file includes what it uses.

set(QOR_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

# ccache (-DCMAKE_CXX_COMPILER_LAUNCHER=ccache) caches files compiled with a precompiled
# header only when told that its definitions and time macros may be taken as they are,
# and, for GCC, when the header's use shows in the preprocessed text.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fpch-preprocess)
  endif()
endif()

# The donor target of one kind: an object library of one empty file that links what
# the kind's targets link, so it compiles its header with their flags.
function(_qor_pch_donor kind header)
  set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Carries the precompiled header of the ${kind} targets.\n")
  add_library(qor_pch_${kind} OBJECT ${source})
  target_link_libraries(qor_pch_${kind} PRIVATE ${ARGN})
  set_target_properties(qor_pch_${kind} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  target_precompile_headers(qor_pch_${kind} PRIVATE ${QOR_PCH_DIR}/${header})
endfunction()

# Whether `target` links `wanted`, directly or through the libraries it links.
function(_qor_links target wanted out)
  set(seen)
  set(todo ${target})
  set(found FALSE)
  while(todo AND NOT found)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
    endif()
    if(t STREQUAL wanted OR aliased STREQUAL wanted)
      set(found TRUE)
      break()
    endif()
    set(libs)
    get_target_property(imported ${t} IMPORTED)
    if(NOT imported)
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND libs ${interface})
    endif()
    foreach(lib ${libs})
      # $<LINK_ONLY:x> and the like: the name inside.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" lib "${lib}")
      list(APPEND todo ${lib})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_qor_targets_in dir out)
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _qor_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every compiled target of the tree the precompiled header of its kind. Called
# once, after all targets are defined.
function(qor_precompile_headers)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  _qor_targets_in(${CMAKE_SOURCE_DIR} targets)
  set(donors)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    # The fuzz tree's targets add -fsanitize=fuzzer, which clang will not mix with a
    # header compiled without it.
    if(QOR_FUZZ AND type STREQUAL "EXECUTABLE")
      continue()
    endif()
    _qor_links(${t} Qt6::Widgets windows)
    _qor_links(${t} GTest::gtest test)
    if(windows)
      set(kind widgets)
      set(header WidgetsPch.h)
      set(libs Qt6::Widgets)
    else()
      set(kind core)
      set(header CorePch.h)
      set(libs Qt6::Core)
    endif()
    if(test)
      set(kind test_${kind})
      string(PREPEND header Test)
      list(APPEND libs GTest::gtest)
    endif()
    if(NOT kind IN_LIST donors)
      _qor_pch_donor(${kind} ${header} ${libs})
      list(APPEND donors ${kind})
    endif()
    target_precompile_headers(${t} REUSE_FROM qor_pch_${kind})
    # The programs' and tests' classes need no moc, so their moc file is empty: loading
    # the header would cost more than the file.
    if(type STREQUAL "EXECUTABLE")
      get_target_property(autogen ${t} AUTOGEN_BUILD_DIR)
      if(NOT autogen)
        get_target_property(bin ${t} BINARY_DIR)
        set(autogen ${bin}/${t}_autogen)
      endif()
      set_source_files_properties(${autogen}/mocs_compilation.cpp TARGET_DIRECTORY ${t}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
